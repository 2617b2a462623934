#include "gui/database/LiveComparison.h"

#include "core/database/KeptVersionFiles.h"

LiveComparison::LiveComparison(DatabaseLocations locations, QObject *parent)
    : QObject(parent)
    , m_locations(std::move(locations))
{
    // One at a time: a newer request waits for the one under way rather than racing it.
    m_pool.setMaxThreadCount(1);
}

LiveComparison::~LiveComparison()
{
    cancel();
    m_pool.waitForDone();
}

void LiveComparison::compare(const DatabaseVersion &live, const DatabaseVersion &version)
{
    const quint64 request = ++m_latest;
    m_busy = true;
    m_pool.start([this, request, live, version] {
        if (request != m_latest)
            return;
        auto diff = KeptVersionFiles::diff(m_locations, live, version);
        if (request != m_latest)
            return;
        // Delivered in the object's own thread; dropped if a newer request came meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, request, id = version.id, diff = std::move(diff)] {
                if (request != m_latest)
                    return;
                m_busy = false;
                emit compared(id, diff);
            },
            Qt::QueuedConnection);
    });
}

void LiveComparison::cancel()
{
    ++m_latest;
    m_busy = false;
}
