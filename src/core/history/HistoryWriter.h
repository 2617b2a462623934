#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/history/RunStart.h"
#include "core/history/RunVocabulary.h"
#include "core/history/TargetRecord.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// RunRecorder's writing, done on a thread of its own so that a run never waits for the disk:
// the writer opens its own connection there (a Qt SQL connection serves only the thread that
// made it), takes batches of rows from the run's thread, and writes them as RunLedger does.
// The recorder owns the rules of when to write. An IndexNow announcement's recorder uses the
// same thread for its own writes (begin and post), which need no run.
class HistoryWriter
{
public:
    // One write of another kind than a run's rows, done on the writer's thread. Those that wait
    // together share one transaction.
    using Job = std::function<Failure(const QSqlDatabase &database)>;
    // The first write of such a recorder: its row's id.
    using Opening = std::function<Result<qint64>(const QSqlDatabase &database)>;

    // What the writer did since the last look, for the recorder to pass on as its signals.
    struct Reports {
        // The run's row count after each batch that reached the file.
        QList<qint64> written;
        // Set once, the first time rows or the run's end could not be written. The writer
        // keeps the rows and tries them again at every write and at the end.
        Failure failure;
        // Set at the run's end when the history still lacks rows of the run: how many. The
        // run's row says so too when the history took that much.
        std::optional<qint64> unrecorded;
        // Set once after reportWhenIdle, when everything handed over until then was written or
        // given up.
        bool idle = false;
    };

    // How long the recorder's thread waits at a run's end for the writer's next commit. SQLite's
    // own waits are bounded (the busy time-out, for the rows and again for the outcome), so only
    // a disk that hangs gets here; the run's thread then goes on and the writer finishes alone.
    static constexpr std::chrono::milliseconds LastWriteWait = std::chrono::seconds(15);

    // A transaction holds the file's write lock against every other writer (the window and the
    // command line may run at once), so a writer that fell behind writes its rows in parts,
    // each short against their busy time-out, and pauses between them for longer than
    // SQLite's busy handler sleeps, so that the other writer's next try finds the file free.
    static constexpr qsizetype MaxRowsPerWrite = 10000;
    static constexpr std::chrono::milliseconds TurnPause{120};
    // Posted jobs (an announcement's answers) that wait together go in transactions of about
    // this long, the last job's time added, with the pause after each. Jobs that another writer
    // keeps out for the busy time-out are tried again at later turns, up to this many in all.
    static constexpr std::chrono::milliseconds JobTurn{500};
    static constexpr int MaxBusyJobTurns = 5;
    // Rows a run may hand over ahead of the writer (several seconds of a loopback run) before
    // write waits for it, and how long it waits at most.
    static constexpr qsizetype MaxBacklog = 5 * MaxRowsPerWrite;
    static constexpr std::chrono::milliseconds BacklogWait = std::chrono::seconds(1);
    // Rows kept in memory while the history cannot be written; those beyond are counted as
    // unrecorded instead, so a long outage never holds a run's every row.
    static constexpr qsizetype MaxUnwritten = MaxBacklog;

    // reportsWaiting is called on the writer's thread, under its lock, whenever new reports
    // wait; it must only post to the recorder's thread.
    HistoryWriter(QString databasePath, std::function<void()> reportsWaiting);
    // Waits a bounded time for the last write; a writer still stuck on the disk after it
    // finishes alone, without calling reportsWaiting again.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter &) = delete;
    HistoryWriter &operator=(const HistoryWriter &) = delete;

    // Opens the history on the writer's thread and records the run's start; waits for both.
    Result<qint64> beginRun(const RunStart &run);
    // Opens the history on the writer's thread and makes the first write there; waits for both.
    Result<qint64> begin(Opening opening);
    // Hands a write over; returns at once. Jobs run in the order posted.
    void post(Job job);
    // Hands rows over and asks for a write; returns at once unless the writer is more than
    // MaxBacklog rows behind. Rows that could not be written are tried again at the next call;
    // a write that another writer crowded out counts as a failure only after maxBusyWrites
    // times in a row.
    void write(QList<TargetRecord> rows, int maxBusyWrites);
    // Writes what is left, then the outcome; returns at once.
    void endRun(RunOutcome outcome);
    void recordSearchEngines(std::optional<int> httpStatus, const QString &error);
    void recordIndexNow(std::optional<int> httpStatus, const QString &error);

    // Waits until everything handed over was written or given up; false when the time ran out.
    bool waitUntilIdle(std::chrono::milliseconds bound);
    // The same without waiting: Reports::idle comes through reportsWaiting once it is so (at
    // once, from this thread, when it already is).
    void reportWhenIdle();
    Reports takeReports();

private:
    struct Shared;

    static void run(std::shared_ptr<Shared> shared, Opening opening);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
