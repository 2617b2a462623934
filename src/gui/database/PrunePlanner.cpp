#include "gui/database/PrunePlanner.h"

#include "core/versions/DatabaseStore.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <atomic>

// What a plan under way needs to hand its answer back, guarded because the planner may go while
// the plan runs.
struct PrunePlanner::Delivery {
    std::atomic<quint64> latest = 0;
    QMutex mutex;
    // Null once the planner is gone.
    PrunePlanner *receiver = nullptr;
};

namespace {

Result<PrunePlan> planWithOwnStore(const DataLocations &locations, int failedRuns)
{
    auto store = DatabaseStore::open(locations);
    if (!store)
        return Result<PrunePlan>::failure(store.error());
    return store.value().prunePlan(failedRuns);
}

} // namespace

PrunePlanner::PrunePlanner(DataLocations locations, QObject *parent)
    : QObject(parent)
    , m_locations(std::move(locations))
    , m_delivery(std::make_shared<Delivery>())
{
    m_delivery->receiver = this;
}

PrunePlanner::~PrunePlanner()
{
    QMutexLocker lock(&m_delivery->mutex);
    m_delivery->receiver = nullptr;
    ++m_delivery->latest;
}

quint64 PrunePlanner::plan(int failedRuns)
{
    const quint64 request = ++m_delivery->latest;
    // The global pool, not one of this object's own: ~QCoreApplication waits for it, so a plan
    // left running by a closed dialog still ends before the program does.
    QThreadPool::globalInstance()->start([delivery = m_delivery, locations = m_locations, request, failedRuns] {
        if (request != delivery->latest)
            return;
        auto plan = planWithOwnStore(locations, failedRuns);
        QMutexLocker lock(&delivery->mutex);
        if (!delivery->receiver || request != delivery->latest)
            return;
        // Queued to the planner's thread; Qt discards the call if the planner is deleted before
        // it runs, and the lock keeps it from being deleted before the call is queued.
        PrunePlanner *receiver = delivery->receiver;
        QMetaObject::invokeMethod(
            receiver, [receiver, request, plan = std::move(plan)] { emit receiver->planned(request, plan); },
            Qt::QueuedConnection);
    });
    return request;
}
