#pragma once

#include "core/history/TargetRecord.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

class RunHistory;

// The targets of one run, read a page at a time in position order as the view scrolls
// down (Qt's canFetchMore/fetchMore), so a run of a million targets opens with its first
// page. Each page starts after the last position loaded, which also picks up the rows a
// running run writes later.
class TargetsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Position,
        Address,
        Outcome,
        HttpStatus,
        Error,
        TotalMs,
        Timing,
        ColumnCount
    };
    enum Role {
        // Numbers as numbers, so a sort by status or time is not a sort of texts.
        SortRole = Qt::UserRole + 1,
        // The time of each phase in milliseconds (a list of TimingPhases::Count numbers).
        PhasesRole,
        // The milliseconds a whole timing bar stands for, the same for every row: the longest
        // total of the rows loaded, so that bars of different requests compare.
        ScaleRole,
    };
    // Enough rows to fill a tall window a few times over, few enough to read in a blink.
    static constexpr qsizetype PageSize = 300;

    explicit TargetsModel(QObject *parent = nullptr);

    // Shows a run from its first page; no history or no run shows nothing.
    void showRun(const RunHistory *history, std::optional<qint64> runId, bool onlyNotAccepted);
    std::optional<qint64> runId() const { return m_runId; }
    bool onlyNotAccepted() const { return m_onlyNotAccepted; }
    // Reads what the run wrote since the last page, once every earlier row is loaded; before
    // that, scrolling down reaches the new rows anyway.
    void fetchNew();
    const TargetRecord &record(int row) const { return m_targets.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A page could not be read; loading stops until the run is shown again.
    void readFailed(const QString &reason);
    // Rows loaded later took longer than every row before them; 0 when no row has a time.
    void scaleChanged(double ms);

private:
    QVariant display(const TargetRecord &target, int column) const;
    QVariant sortValue(const TargetRecord &target, int column) const;

    const RunHistory *m_history = nullptr;
    std::optional<qint64> m_runId;
    bool m_onlyNotAccepted = false;
    void setScale(double ms);

    QList<TargetRecord> m_targets;
    bool m_atEnd = true;
    double m_scaleMs = 0;
};
