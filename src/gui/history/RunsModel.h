#pragma once

#include "core/history/RunRecord.h"

#include <QAbstractTableModel>
#include <QList>

// The runs of the history, newest first, as the History window lists them. The list is
// read again every second while a run goes on, so an update keeps rows that stay: the
// selection and the scroll position survive it.
class RunsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Id,
        Started,
        Outcome,
        Pages,
        Accepted,
        Refused,
        Failed,
        Site,
        // Blank for a run that sent no IndexNow request.
        IndexNow,
        ColumnCount
    };

    explicit RunsModel(QObject *parent = nullptr);

    // Whether the rows kept their places; when not, the model was reset and the caller
    // selects again.
    bool setRuns(QList<RunRecord> runs);
    const RunRecord &run(int row) const { return m_runs.at(row); }
    // -1 when the run is not listed.
    int rowOf(qint64 runId) const;
    bool anyRunning() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The start time as the person's own clock and locale show it.
    static QString localTime(const QDateTime &time);
    // The IndexNow answer's status and what it means, or why there was none.
    static QString indexNowText(const RunRecord &run);
    // The same with the status's name only ("202 Accepted"), for the column.
    static QString indexNowSummary(const RunRecord &run);

private:
    QList<RunRecord> m_runs;
};
