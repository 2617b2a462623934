#pragma once

#include "core/enginelist/PrunePlan.h"

#include <QAbstractTableModel>
#include <QList>

// The pages a prune would remove, each with the run that last tried it and how that try ended.
class ProposalsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Address,
        LastRun,
        LastError,
        ColumnCount
    };

    explicit ProposalsModel(QObject *parent = nullptr);

    void setProposals(QList<PruneProposal> proposals);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<PruneProposal> m_proposals;
};
