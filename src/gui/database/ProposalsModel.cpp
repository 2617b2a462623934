/*
 * Feeds the table of pages a prune would remove, one row for each proposal. setProposals swaps in
 * a whole new list, and data answers from that list until the next swap.
 */
#include "gui/database/ProposalsModel.h"

ProposalsModel::ProposalsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ProposalsModel::setProposals(QList<PruneProposal> proposals)
{
    beginResetModel();
    m_proposals = std::move(proposals);
    endResetModel();
}

int ProposalsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_proposals.size());
}

int ProposalsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProposalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_proposals.size())
        return {};
    const PruneProposal &proposal = m_proposals.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (index.column() == LastRun ? Qt::AlignRight : Qt::AlignLeft));
    // Addresses and transfer errors run long; the whole text is a hover away.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (Column(index.column())) {
    case Address: return proposal.address;
    // The run number gets no tooltip, unlike the two text columns, whose tooltip repeats the cell
    // in full.
    case LastRun: return role == Qt::DisplayRole ? QVariant(proposal.lastRun) : QVariant();
    case LastError: return proposal.lastError();
    case ColumnCount: break;
    }
    return {};
}

QVariant ProposalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles are matched by position, so they must stay in the order of Column. The range check
    // below guards the array lookup.
    static const char *const Titles[ColumnCount] = {"Address", "Last run", "Last error"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(Titles[section]) : QVariant();
}
