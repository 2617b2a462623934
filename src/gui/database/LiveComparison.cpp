#include "gui/database/LiveComparison.h"

#include "core/enginelist/KeptVersionFiles.h"

namespace {

Result<DatabaseDiff> firstVersionDiff(const DataLocations &locations, const DatabaseVersion &version)
{
    const auto list = KeptVersionFiles::load(locations, version);
    if (!list)
        return Result<DatabaseDiff>::failure(list.error());
    return DatabaseDiff::from(list.value());
}

} // namespace

LiveComparison::LiveComparison(DataLocations locations, QObject *parent)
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

void LiveComparison::compare(const std::optional<DatabaseVersion> &base, const DatabaseVersion &version)
{
    const quint64 request = ++m_latest;
    m_busy = true;
    m_pool.start([this, request, base, version] {
        if (request != m_latest)
            return;
        auto diff = base ? KeptVersionFiles::diff(m_locations, *base, version) : firstVersionDiff(m_locations, version);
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
