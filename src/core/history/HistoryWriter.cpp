#include "core/history/HistoryWriter.h"

#include "core/history/RunLedger.h"

#include <condition_variable>
#include <mutex>
#include <utility>

// Everything both threads touch, under one mutex. Shared rather than owned, so that a writer
// left behind by a hanging disk still has it after the recorder is gone.
struct HistoryWriter::Shared {
    QString databasePath;
    std::mutex mutex;
    std::condition_variable workArrived;
    std::condition_variable progress;

    // Filled by the writer's thread.
    std::optional<HistoryResult<qint64>> begun;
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
    bool stopping = false;

    // Rows handed over and neither written nor given up.
    qsizetype backlog = 0;

    bool hasWork() const { return !batches.isEmpty() || writeAsked || ending || searchEngines || indexNow; }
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
    const bool finished = m_shared->progress.wait_for(lock, LastWriteWait, [this] { return m_shared->finished; });
    lock.unlock();
    if (finished)
        m_thread.join();
    else
        m_thread.detach();
}

HistoryResult<qint64> HistoryWriter::beginRun(const RunStart &run)
{
    m_thread = std::thread(&HistoryWriter::run, m_shared, run);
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
    return m_shared->progress.wait_for(
        lock, bound, [this] { return m_shared->finished || (!m_shared->hasWork() && !m_shared->working); });
}

HistoryWriter::Reports HistoryWriter::takeReports()
{
    const std::lock_guard lock(m_shared->mutex);
    Reports taken;
    std::swap(taken.written, m_shared->reports.written);
    std::swap(taken.failure, m_shared->reports.failure);
    return taken;
}

void HistoryWriter::run(std::shared_ptr<Shared> shared, RunStart start)
{
    // The connection is made, used and closed on this thread only.
    std::unique_ptr<RunLedger> ledger;
    qint64 runId = 0;
    {
        auto opened = HistoryDatabase::open(shared->databasePath);
        std::optional<HistoryResult<qint64>> begun;
        if (opened) {
            ledger = std::make_unique<RunLedger>(opened.value());
            begun = ledger->beginRun(start);
        } else {
            begun = HistoryResult<qint64>::failure(opened.error());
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
    qint64 rowsWritten = 0;
    int busyWrites = 0;
    // The run's end, or the recorder's: no other turn will come for a busy write.
    bool last = false;
    std::optional<RunOutcome> ending;
    // Rows were left after a full transaction: another writer gets a turn before the next.
    bool lagging = false;
    std::unique_lock lock(shared->mutex);
    for (;;) {
        if (lagging)
            shared->workArrived.wait_for(lock, TurnPause, [&] { return shared->stopping; });
        else
            shared->workArrived.wait(lock, [&] { return shared->hasWork() || shared->stopping; });
        if (!shared->hasWork() && (!ledger || (unwritten.isEmpty() && !ending)))
            break;
        QList<QList<TargetRecord>> batches = std::exchange(shared->batches, {});
        shared->writeAsked = false;
        if (shared->ending)
            ending = std::exchange(shared->ending, std::nullopt);
        const auto searchEngines = std::exchange(shared->searchEngines, std::nullopt);
        const auto indexNow = std::exchange(shared->indexNow, std::nullopt);
        last = last || ending || shared->stopping;
        const int maxBusyWrites = shared->maxBusyWrites;
        shared->working = true;
        lock.unlock();

        std::optional<qint64> written;
        std::optional<QString> failure;
        lagging = false;
        qsizetype settled = 0;
        if (!ledger) {
            for (const QList<TargetRecord> &batch : batches)
                settled += batch.size();
        } else {
            for (QList<TargetRecord> &batch : batches)
                unwritten.append(std::move(batch));
            if (!unwritten.isEmpty()) {
                const bool whole = unwritten.size() <= MaxRowsPerWrite;
                const QList<TargetRecord> rows = whole ? unwritten : unwritten.first(MaxRowsPerWrite);
                if (auto refused = ledger->appendTargets(runId, rows)) {
                    // The rows stay for the next turn: two runs at once take turns.
                    if (last || !ledger->lastAppendWasBusy() || ++busyWrites >= maxBusyWrites)
                        failure = std::move(refused);
                } else {
                    busyWrites = 0;
                    settled += rows.size();
                    rowsWritten += rows.size();
                    if (whole)
                        unwritten.clear();
                    else
                        unwritten.remove(0, rows.size());
                    lagging = !whole;
                    written = rowsWritten;
                }
            }
            if (!failure && ending && unwritten.isEmpty()) {
                failure = ledger->endRun(runId, *ending);
                ending.reset();
            }
            if (!failure && searchEngines)
                failure = ledger->recordSearchEngines(runId, searchEngines->httpStatus, searchEngines->error);
            if (!failure && indexNow)
                failure = ledger->recordIndexNow(runId, indexNow->httpStatus, indexNow->error);
            if (failure) {
                // Nothing more of this run is recorded; the connection closes here, on its thread.
                ledger.reset();
                settled += unwritten.size();
                unwritten.clear();
                lagging = false;
            }
        }

        lock.lock();
        shared->working = lagging;
        shared->backlog -= settled;
        if (written)
            shared->reports.written.append(*written);
        if (failure && !shared->reports.failure)
            shared->reports.failure = std::move(failure);
        if ((written || failure) && shared->reportsWaiting)
            shared->reportsWaiting();
        shared->progress.notify_all();
    }
    lock.unlock();
    ledger.reset();
    lock.lock();
    shared->finished = true;
    shared->progress.notify_all();
}
