/*
 * Loads one run's targets in pages and serves them as display text, sort keys and the numbers
 * behind the timing bars. showRun empties the model and reads the first page; after that the view
 * calls fetchMore on scrolling, and fetchNew reads on once the end was reached. All reads go
 * through fetchMore, which m_atEnd opens and closes. A page may raise m_scaleMs, the longest total
 * loaded, which every row reports as its scale.
 */
#include "gui/history/TargetsModel.h"

#include "core/history/RunHistory.h"
#include "core/net/HttpStatusText.h"
#include "gui/history/TimingPhases.h"

#include <QVariantList>

#include <algorithm>

TargetsModel::TargetsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TargetsModel::showRun(const RunHistory *history, std::optional<qint64> runId, bool onlyNotAccepted)
{
    beginResetModel();
    m_history = history;
    // No history also drops the run id, which sets m_atEnd below, so fetchMore returns before it
    // could use a null m_history.
    m_runId = history ? runId : std::nullopt;
    m_onlyNotAccepted = onlyNotAccepted;
    m_targets.clear();
    m_atEnd = !m_runId;
    endResetModel();
    setScale(0);
    // The first page at once: the view asks for more only when it is shown and scrolled.
    if (!m_atEnd)
        fetchMore({});
}

void TargetsModel::fetchNew()
{
    if (!m_runId || !m_atEnd)
        return;
    // fetchMore does nothing while m_atEnd is set, so it is cleared for this read, which sets it
    // again if the page comes back short.
    m_atEnd = false;
    fetchMore({});
}

int TargetsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_targets.size());
}

int TargetsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool TargetsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void TargetsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    RunHistory::TargetPage page;
    // Paging goes by position rather than by the number of rows, so targets left out by the filter
    // do not shift it: if the last row loaded has position 450, the next page starts after 450.
    page.afterPosition = m_targets.isEmpty() ? 0 : m_targets.constLast().position;
    page.limit = PageSize;
    page.onlyNotAccepted = m_onlyNotAccepted;
    auto read = m_history->targets(*m_runId, page);
    if (!read) {
        m_atEnd = true;
        emit readFailed(read.error());
        return;
    }
    // A short page is the end of what the run has written so far.
    m_atEnd = read->size() < PageSize;
    // A run of exactly 300 targets fills its first page and leaves m_atEnd false; the next read is
    // empty, sets it and returns here. beginInsertRows must not be called for no rows, as its last
    // row would lie before its first.
    if (read->isEmpty())
        return;
    // Worked out before the records are moved into m_targets, and starting from the present scale,
    // so that the scale can only grow while one run is shown.
    double longest = m_scaleMs;
    for (const TargetRecord &target : read.value())
        longest = std::max(longest, target.totalMs.value_or(0));
    const int first = int(m_targets.size());
    beginInsertRows({}, first, first + int(read->size()) - 1);
    m_targets.append(std::move(read.value()));
    endInsertRows();
    setScale(longest);
}

void TargetsModel::setScale(double ms)
{
    if (ms == m_scaleMs)
        return;
    m_scaleMs = ms;
    // Every bar is drawn against it.
    if (!m_targets.isEmpty())
        emit dataChanged(index(0, Timing), index(rowCount() - 1, Timing), {ScaleRole});
    emit scaleChanged(ms);
}

QVariant TargetsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_targets.size())
        return {};
    const TargetRecord &target = m_targets.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return display(target, index.column());
    case SortRole: return sortValue(target, index.column());
    case ScaleRole: return m_scaleMs;
    case PhasesRole: {
        QVariantList phases;
        for (double ms : TimingPhases::durations(target))
            phases.append(ms);
        return phases;
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        if (index.column() == Timing)
            return TimingPhases::describe(target);
        return role == Qt::ToolTipRole && (index.column() == Address || index.column() == Error)
                   ? display(target, index.column())
                   : QVariant();
    case Qt::TextAlignmentRole: {
        const int column = index.column();
        const bool number = column == Position || column == TotalMs;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default: return {};
    }
}

QVariant TargetsModel::display(const TargetRecord &target, int column) const
{
    switch (Column(column)) {
    case Position: return target.position;
    case Address: return target.address;
    case Outcome: return TargetVerdicts::text(target.verdict());
    case HttpStatus: return target.httpStatus ? QVariant(HttpStatusText::of(*target.httpStatus)) : QVariant();
    case Error: return target.error;
    case TotalMs: return target.totalMs ? QVariant(TimingPhases::number(*target.totalMs)) : QVariant();
    case Timing:
    case ColumnCount: break;
    }
    return {};
}

// A missing status or time sorts as -1, apart from a real 0, and Timing sorts by the total since a
// bar has no text to compare.
QVariant TargetsModel::sortValue(const TargetRecord &target, int column) const
{
    switch (Column(column)) {
    case Position: return target.position;
    case Outcome: return int(target.verdict());
    case HttpStatus: return target.httpStatus.value_or(-1);
    case TotalMs:
    case Timing: return target.totalMs.value_or(-1.0);
    case Address:
    case Error:
    case ColumnCount: break;
    }
    return display(target, column);
}

QVariant TargetsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const Titles[ColumnCount] = {"#",     "Address",  "Outcome", "HTTP status",
                                                    "Error", "Total ms", "Timing"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(Titles[section]) : QVariant();
}
