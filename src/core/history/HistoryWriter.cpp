#include "core/history/HistoryWriter.h"

#include "core/history/HistorySql.h"
#include "core/history/RunLedger.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// How a turn of posted jobs ended.
enum class JobTurnEnd {
    // Every job is written, in a short transaction.
    Done,
    // The transaction took its whole time; the jobs left, if any, are still in the list.
    TimeUp,
    // Another writer held the file for the whole busy time-out; every job is still in the list.
    CrowdedOut,
    // The reason is in failure; the jobs are dropped.
    Failed,
};

// The jobs waiting together in one transaction: a second's answers of an announcement cost one
// sync of the disk, not one each. The transaction holds off every other writer, so it takes
// jobs only until JobTurn has passed.
JobTurnEnd runJobs(const QSqlDatabase &database, QList<HistoryWriter::Job> &jobs, Failure &failure)
{
    if (jobs.isEmpty())
        return JobTurnEnd::Done;
    const auto fail = [&](Failure refused) {
        failure = std::move(refused);
        jobs.clear();
        return JobTurnEnd::Failed;
    };
    bool busy = false;
    if (auto refused = HistorySql::beginWrite(database, &busy)) {
        failure = std::move(refused);
        return busy ? JobTurnEnd::CrowdedOut : fail(std::move(failure));
    }
    const auto turnEnds = std::chrono::steady_clock::now() + HistoryWriter::JobTurn;
    qsizetype done = 0;
    while (done < jobs.size() && (done == 0 || std::chrono::steady_clock::now() < turnEnds)) {
        if (auto refused = jobs.at(done)(database)) {
            HistorySql::rollback(database);
            return fail(std::move(refused));
        }
        ++done;
    }
    if (auto refused = HistorySql::commit(database))
        return fail(std::move(refused));
    jobs.remove(0, done);
    return std::chrono::steady_clock::now() < turnEnds ? JobTurnEnd::Done : JobTurnEnd::TimeUp;
}

} // namespace

// Everything both threads touch, under one mutex. Shared rather than owned, so that a writer
// left behind by a hanging disk still has it after the recorder is gone.
struct HistoryWriter::Shared {
    QString databasePath;
    std::mutex mutex;
    std::condition_variable workArrived;
    std::condition_variable progress;

    // Filled by the writer's thread.
    std::optional<Result<qint64>> begun;
    bool working = false;
    bool finished = false;
    Reports reports;
    // Cleared by the recorder before it goes, so nothing posts to an object that is gone.
    std::function<void()> reportsWaiting;

    // Filled by the recorder's thread. Batches stay whole, so that handing one over costs the
    // run the same however far the writer lags behind.
    QList<QList<TargetRecord>> batches;
    bool writeAsked = false;
    int maxBusyWrites = 1;
    std::optional<RunOutcome> ending;
    // The answer of a request that follows the run: the search engines' or IndexNow's.
    struct Answer {
        std::optional<int> httpStatus;
        QString error;
    };
    std::optional<Answer> searchEngines;
    std::optional<Answer> indexNow;
    QList<Job> jobs;
    bool stopping = false;
    // reportWhenIdle was called and Reports::idle is not set yet.
    bool idleWanted = false;

    // Rows handed over and neither written nor given up.
    qsizetype backlog = 0;
    // Transactions the writer has committed: a writer still committing is not hanging.
    quint64 commits = 0;

    bool hasWork() const
    {
        return !batches.isEmpty() || writeAsked || ending || searchEngines || indexNow || !jobs.isEmpty();
    }
    bool idle() const { return finished || (!hasWork() && !working); }
    // Under the mutex: sets Reports::idle when it was asked for and is now so.
    bool reportIdle()
    {
        if (!idleWanted || !idle())
            return false;
        idleWanted = false;
        reports.idle = true;
        return true;
    }
    // Under the mutex: tells the owner, when it asked to hear of idleness and it has come.
    void tellIfIdle()
    {
        if (reportIdle() && reportsWaiting)
            reportsWaiting();
    }
};

HistoryWriter::HistoryWriter(QString databasePath, std::function<void()> reportsWaiting)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->databasePath = std::move(databasePath);
    m_shared->reportsWaiting = std::move(reportsWaiting);
}

HistoryWriter::~HistoryWriter()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->reportsWaiting = nullptr;
    m_shared->stopping = true;
    m_shared->workArrived.notify_one();
    if (!m_thread.joinable())
        return;
    // The bound is for a disk that hangs, not for a long backlog: it starts afresh at each
    // commit, so a large announcement on a slow machine is recorded whole.
    for (;;) {
        const quint64 commits = m_shared->commits;
        const bool moved = m_shared->progress.wait_for(
            lock, LastWriteWait, [&] { return m_shared->finished || m_shared->commits != commits; });
        if (!moved || m_shared->finished)
            break;
    }
    const bool finished = m_shared->finished;
    lock.unlock();
    if (finished)
        m_thread.join();
    else
        m_thread.detach();
}

Result<qint64> HistoryWriter::beginRun(const RunStart &run)
{
    return begin([run](const QSqlDatabase &database) { return RunLedger::beginRun(database, run); });
}

Result<qint64> HistoryWriter::begin(Opening opening)
{
    m_thread = std::thread(&HistoryWriter::run, m_shared, std::move(opening));
    std::unique_lock lock(m_shared->mutex);
    m_shared->progress.wait(lock, [this] { return m_shared->begun.has_value(); });
    return *m_shared->begun;
}

void HistoryWriter::write(QList<TargetRecord> rows, int maxBusyWrites)
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->backlog += rows.size();
    if (!rows.isEmpty())
        m_shared->batches.append(std::move(rows));
    m_shared->writeAsked = true;
    m_shared->maxBusyWrites = maxBusyWrites;
    m_shared->workArrived.notify_one();
    // Holds back a run that makes rows faster than the disk takes them, so that they do not
    // pile up in memory; never for long, so a disk that hangs only slows the run.
    m_shared->progress.wait_for(lock, BacklogWait,
                                [this] { return m_shared->backlog <= MaxBacklog || m_shared->finished; });
}

void HistoryWriter::post(Job job)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->jobs.append(std::move(job));
    m_shared->workArrived.notify_one();
}

void HistoryWriter::endRun(RunOutcome outcome)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->ending = outcome;
    m_shared->workArrived.notify_one();
}

void HistoryWriter::recordSearchEngines(std::optional<int> httpStatus, const QString &error)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->searchEngines = Shared::Answer{httpStatus, error};
    m_shared->workArrived.notify_one();
}

void HistoryWriter::recordIndexNow(std::optional<int> httpStatus, const QString &error)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->indexNow = Shared::Answer{httpStatus, error};
    m_shared->workArrived.notify_one();
}

bool HistoryWriter::waitUntilIdle(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->progress.wait_for(lock, bound, [this] { return m_shared->idle(); });
}

void HistoryWriter::reportWhenIdle()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->idleWanted = true;
    m_shared->tellIfIdle();
}

HistoryWriter::Reports HistoryWriter::takeReports()
{
    const std::lock_guard lock(m_shared->mutex);
    Reports taken;
    std::swap(taken.written, m_shared->reports.written);
    std::swap(taken.failure, m_shared->reports.failure);
    std::swap(taken.unrecorded, m_shared->reports.unrecorded);
    std::swap(taken.idle, m_shared->reports.idle);
    return taken;
}

void HistoryWriter::run(std::shared_ptr<Shared> shared, Opening opening)
{
    // The connection is made, used and closed on this thread only.
    std::unique_ptr<RunLedger> ledger;
    qint64 runId = 0;
    {
        auto opened = HistoryDatabase::open(shared->databasePath);
        std::optional<Result<qint64>> begun;
        if (opened) {
            ledger = std::make_unique<RunLedger>(opened.value());
            begun = opening(opened.value()->connection());
        } else {
            begun = Result<qint64>::failure(opened.error());
        }
        if (begun->ok())
            runId = begun->value();
        else
            ledger.reset();
        const std::lock_guard lock(shared->mutex);
        shared->begun = std::move(begun);
        shared->progress.notify_all();
    }

    QList<TargetRecord> unwritten;
    // Rows at the front of unwritten that no longer count in the backlog: kept while the
    // history could not take them, so that they never hold the run back.
    qsizetype parked = 0;
    // The last write failed for good (not merely crowded out); rows wait for the next write.
    bool troubled = false;
    // Rows the history will never get: beyond MaxUnwritten, or still unwritten at the end.
    qint64 lost = 0;
    // What the run's row says of the rows it lacks, as last written there.
    qint64 markWritten = 0;
    qint64 rowsWritten = 0;
    int busyWrites = 0;
    // Turns in a row in which another writer held the file too long for the posted jobs.
    int busyJobTurns = 0;
    // The run's end, or the recorder's: no other turn will come for a busy write.
    bool last = false;
    std::optional<RunOutcome> ending;
    // Rows or jobs were left after a full transaction, or jobs took their whole turn: another
    // writer gets a turn before the next.
    bool lagging = false;
    std::unique_lock lock(shared->mutex);
    for (;;) {
        if (lagging)
            shared->workArrived.wait_for(lock, TurnPause, [&] { return shared->stopping; });
        else
            shared->workArrived.wait(lock, [&] { return shared->hasWork() || shared->stopping; });
        if (!shared->hasWork() && (!ledger || (unwritten.isEmpty() && !ending))) {
            if (shared->stopping)
                break;
            // The pause after a full turn passed with nothing new: the writer waits for work,
            // for as long as its owner lives, and whoever waits for it to be idle hears so.
            lagging = false;
            shared->working = false;
            shared->tellIfIdle();
            shared->progress.notify_all();
            continue;
        }
        QList<QList<TargetRecord>> batches = std::exchange(shared->batches, {});
        shared->writeAsked = false;
        if (shared->ending)
            ending = std::exchange(shared->ending, std::nullopt);
        const auto searchEngines = std::exchange(shared->searchEngines, std::nullopt);
        const auto indexNow = std::exchange(shared->indexNow, std::nullopt);
        QList<Job> jobs = std::exchange(shared->jobs, {});
        last = last || ending || shared->stopping;
        const int maxBusyWrites = shared->maxBusyWrites;
        shared->working = true;
        lock.unlock();

        std::optional<qint64> written;
        Failure failure;
        std::optional<qint64> unrecorded;
        lagging = false;
        qsizetype settled = 0;
        if (!ledger) {
            for (const QList<TargetRecord> &batch : batches)
                settled += batch.size();
            jobs.clear();
        } else {
            for (QList<TargetRecord> &batch : batches) {
                if (troubled) {
                    const qsizetype handed = batch.size();
                    const qsizetype kept = std::min(handed, std::max<qsizetype>(MaxUnwritten - unwritten.size(), 0));
                    lost += handed - kept;
                    batch.resize(kept);
                    parked += kept;
                    settled += handed;
                }
                unwritten.append(std::move(batch));
            }
            if (!unwritten.isEmpty()) {
                const bool whole = unwritten.size() <= MaxRowsPerWrite;
                const QList<TargetRecord> rows = whole ? unwritten : unwritten.first(MaxRowsPerWrite);
                if (auto refused = ledger->appendTargets(runId, rows)) {
                    // A write that another writer crowded out is tried again at the next turn.
                    if (last || !ledger->lastAppendWasBusy() || ++busyWrites >= maxBusyWrites) {
                        failure = std::move(refused);
                        troubled = true;
                        settled += unwritten.size() - parked;
                        parked = unwritten.size();
                    }
                } else {
                    busyWrites = 0;
                    troubled = false;
                    settled += std::max<qsizetype>(rows.size() - parked, 0);
                    parked = std::max<qsizetype>(parked - rows.size(), 0);
                    rowsWritten += rows.size();
                    if (whole)
                        unwritten.clear();
                    else
                        unwritten.remove(0, rows.size());
                    lagging = !whole;
                    written = rowsWritten;
                }
            }
            if (last && troubled && !unwritten.isEmpty()) {
                // The last chance has passed: the history will lack these rows.
                lost += unwritten.size();
                settled += unwritten.size() - parked;
                unwritten.clear();
                parked = 0;
            }
            // The run's row tells Resume that rows are missing, as soon as the history takes it.
            const qint64 missing = lost + (troubled ? unwritten.size() : 0);
            if (missing != markWritten && !ledger->markUnrecorded(runId, missing))
                markWritten = missing;
            if (ending && unwritten.isEmpty()) {
                if (auto refused = ledger->endRun(runId, *ending); refused && !failure)
                    failure = std::move(refused);
                ending.reset();
                if (lost > 0)
                    unrecorded = lost;
            }
            if (searchEngines) {
                if (auto refused = ledger->recordSearchEngines(runId, searchEngines->httpStatus, searchEngines->error);
                    refused && !failure)
                    failure = std::move(refused);
            }
            if (indexNow) {
                if (auto refused = ledger->recordIndexNow(runId, indexNow->httpStatus, indexNow->error);
                    refused && !failure)
                    failure = std::move(refused);
            }
            Failure jobFailure;
            switch (runJobs(ledger->database().connection(), jobs, jobFailure)) {
            case JobTurnEnd::Done: busyJobTurns = 0; break;
            case JobTurnEnd::TimeUp:
                // Another writer may be waiting: it gets the pause before the next turn.
                busyJobTurns = 0;
                lagging = true;
                break;
            case JobTurnEnd::CrowdedOut:
                if (++busyJobTurns < MaxBusyJobTurns) {
                    lagging = true;
                    break;
                }
                jobs.clear();
                [[fallthrough]];
            case JobTurnEnd::Failed:
                if (!failure)
                    failure = std::move(jobFailure);
                break;
            }
        }

        lock.lock();
        if (!jobs.isEmpty())
            shared->jobs = jobs + std::exchange(shared->jobs, {});
        shared->working = lagging;
        shared->backlog -= settled;
        if (!failure)
            ++shared->commits;
        if (written)
            shared->reports.written.append(*written);
        if (failure && !shared->reports.failure)
            shared->reports.failure = std::move(failure);
        if (unrecorded)
            shared->reports.unrecorded = unrecorded;
        const bool idle = shared->reportIdle();
        if ((written || failure || unrecorded || idle) && shared->reportsWaiting)
            shared->reportsWaiting();
        shared->progress.notify_all();
    }
    lock.unlock();
    ledger.reset();
    lock.lock();
    shared->finished = true;
    shared->tellIfIdle();
    shared->progress.notify_all();
}
