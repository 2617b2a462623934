#include "gui/database/LiveComparison.h"

#include "core/submission/EngineList.h"

#include <QDir>

namespace {

// As DatabaseStore::load reads it; the store itself is bound to the thread of its history.
HistoryResult<EngineList> loadKept(const DatabaseLocations &locations, const DatabaseVersion &version)
{
    const QString path = locations.versionFile(version.sha256);
    std::optional<EngineList> list = EngineList::load(path);
    if (!list || list->sha256() != version.sha256)
        return HistoryResult<EngineList>::failure(
            QStringLiteral("The file of database version %1 is missing or damaged: %2.")
                .arg(version.id)
                .arg(QDir::toNativeSeparators(path)));
    return std::move(*list);
}

HistoryResult<DatabaseDiff> difference(const DatabaseLocations &locations, const DatabaseVersion &live,
                                       const DatabaseVersion &version)
{
    const auto from = loadKept(locations, live);
    if (!from)
        return HistoryResult<DatabaseDiff>::failure(from.error());
    const auto to = loadKept(locations, version);
    if (!to)
        return HistoryResult<DatabaseDiff>::failure(to.error());
    return DatabaseDiff::between(from.value(), to.value());
}

} // namespace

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
        auto diff = difference(m_locations, live, version);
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
