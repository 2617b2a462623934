#include "core/history/InterruptedRunsAtStart.h"

#include "core/history/HistoryDatabase.h"

#include <condition_variable>
#include <mutex>

// Shared rather than owned, so that a check left behind by a hanging disk still has it.
struct InterruptedRunsAtStart::Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

InterruptedRunsAtStart::InterruptedRunsAtStart(const QString &databasePath)
    : m_shared(std::make_shared<Shared>())
{
    m_thread = std::thread([shared = m_shared, databasePath] {
        // Opening marks the dead runs; the connection is made and closed on this thread.
        static_cast<void>(HistoryDatabase::open(databasePath));
        const std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
}

InterruptedRunsAtStart::~InterruptedRunsAtStart()
{
    std::unique_lock lock(m_shared->mutex);
    const bool finished = m_shared->done.wait_for(lock, EndWait, [this] { return m_shared->finished; });
    lock.unlock();
    if (finished)
        m_thread.join();
    else
        m_thread.detach();
}
