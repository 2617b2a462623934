#pragma once

#include "core/history/RunLedger.h"
#include "core/history/RunStart.h"
#include "core/history/RunVocabulary.h"
#include "core/history/TargetRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// Keeps one run in the history without slowing it: the run hands over each finished target,
// and the rows reach the file in one transaction at least once a second and when the run ends.
// A killed run therefore loses at most the last second of rows.
//
// The history never stops a submission: when the file cannot be opened or written, the
// recorder says so once through historyUnavailable, drops what it holds and records nothing
// more of this run, and every call goes on returning at once. One recorder per run.
class RunRecorder : public QObject
{
    Q_OBJECT

public:
    explicit RunRecorder(QString databasePath = HistoryDatabase::defaultPath(), QObject *parent = nullptr);
    ~RunRecorder() override;

    // Opens the history and records the run's start; the run's id, or nothing when the
    // history is unavailable.
    std::optional<qint64> beginRun(const RunStart &run);
    void recordTarget(const TargetRecord &target);
    // Writes what is buffered and the outcome. A recorder destroyed before its run ended
    // records the run as interrupted.
    void endRun(RunOutcome outcome);
    // Before or after endRun, whenever the answer arrives.
    void recordSearchEngines(std::optional<int> httpStatus, const QString &error);

    std::optional<qint64> runId() const { return m_runId; }
    bool isAvailable() const { return m_ledger != nullptr; }
    // Writes the buffered rows now; the timer does this by itself.
    void flush();
    // A second unless a test or benchmark wants more or fewer batches.
    void setFlushInterval(std::chrono::milliseconds interval);

signals:
    // After each batch reached the file: how many target rows the run has there now. A reader
    // elsewhere (the History window, another process) re-queries from its last position.
    void targetsWritten(qint64 runId, qint64 rowsWritten);
    // At most once per recorder, with SQLite's reason; the run goes on without history.
    void historyUnavailable(const QString &reason);

private:
    // Flushes that another writer may crowd out before the history counts as unavailable:
    // two runs at once (window and command line) take turns, and SQLite's waiting is not fair.
    static constexpr int MaxBusyFlushes = 10;

    // A last flush, at the run's end, does not wait for another turn.
    void write(bool last);
    void giveUp(const QString &reason);

    QString m_databasePath;
    std::unique_ptr<RunLedger> m_ledger;
    std::optional<qint64> m_runId;
    QList<TargetRecord> m_buffer;
    qint64 m_rowsWritten = 0;
    bool m_reported = false;
    int m_busyFlushes = 0;
    bool m_ended = false;
    QTimer m_flushTimer;
};
