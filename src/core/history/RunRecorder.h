#pragma once

#include "core/history/HistoryDatabase.h"
#include "core/history/HistoryWriter.h"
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
// A killed run therefore loses at most the last second of rows. The writing happens on a
// thread of the recorder's own (HistoryWriter): the run's thread only keeps the rows and hands
// them over once a second, and the signals come back to the recorder's thread.
//
// The history never stops a submission: when the file cannot be opened, the recorder says so
// once through historyUnavailable and records nothing of this run. When rows cannot be
// written, it says so once too, keeps them (up to HistoryWriter::MaxUnwritten) and tries them
// again at every flush and at the end; rows the history still lacks then are counted in the
// run's row (so that Resume refuses the run) and told through targetsUnrecorded. Every call
// goes on returning at once. One recorder per run.
class RunRecorder : public QObject
{
    Q_OBJECT

public:
    explicit RunRecorder(QString databasePath, QObject *parent = nullptr);
    ~RunRecorder() override;

    // Opens the history and records the run's start, and waits for both; the run's id, or
    // nothing when the history is unavailable.
    std::optional<qint64> beginRun(const RunStart &run);
    // Only keeps the row: a run calls this for every target.
    void recordTarget(TargetRecord target);
    // Writes what is buffered and the outcome, and waits (a bounded time) until they are in
    // the file; the signals of that last write come before it returns. A recorder destroyed
    // before its run ended records the run as interrupted.
    void endRun(RunOutcome outcome);
    // Before or after endRun, whenever the answer arrives; written in the background.
    void recordSearchEngines(std::optional<int> httpStatus, const QString &error);
    // After endRun: the IndexNow request follows the search-engine answer. Written in the
    // background like that answer.
    void recordIndexNow(std::optional<int> httpStatus, const QString &error);

    std::optional<qint64> runId() const { return m_runId; }
    bool isAvailable() const { return m_writer != nullptr; }
    // Hands the buffered rows to the writer now, which writes them in the background; the
    // timer does this by itself, and targetsWritten tells when they are in the file.
    void flush();
    // A second unless a test or benchmark wants more or fewer batches.
    void setFlushInterval(std::chrono::milliseconds interval);

signals:
    // After each batch reached the file: how many target rows the run has there now. A reader
    // elsewhere (the History window, another process) re-queries from its last position.
    void targetsWritten(qint64 runId, qint64 rowsWritten);
    // At most once per recorder, with SQLite's reason: the history could not be opened (no run
    // id then, nothing is recorded) or could not take rows (they are tried again).
    void historyUnavailable(const QString &reason);
    // At the run's end: how many of its targets the history lacks for good.
    void targetsUnrecorded(qint64 runId, qint64 targets);

private:
    // Flushes that another writer may crowd out before the history counts as unavailable:
    // two runs at once (window and command line) take turns, and SQLite's waiting is not fair.
    static constexpr int MaxBusyFlushes = 10;

    void handOver();
    // Passes on, as signals, what the writer did since the last look.
    void deliverReports();
    void giveUp(const QString &reason);

    QString m_databasePath;
    std::unique_ptr<HistoryWriter> m_writer;
    std::optional<qint64> m_runId;
    QList<TargetRecord> m_buffer;
    bool m_reported = false;
    bool m_ended = false;
    QTimer m_flushTimer;
};
