#include "core/enginelist/KeptVersionFiles.h"

#include <QDir>

namespace KeptVersionFiles {

HistoryResult<EngineList> load(const DatabaseLocations &locations, const DatabaseVersion &version)
{
    const QString path = locations.versionFile(version.sha256);
    std::optional<EngineList> list = EngineList::load(path);
    if (!list || list->sha256() != version.sha256)
        return HistoryResult<EngineList>::failure(missingOrDamaged(version, path));
    return std::move(*list);
}

HistoryResult<DatabaseDiff> diff(const DatabaseLocations &locations, const DatabaseVersion &older,
                                 const DatabaseVersion &newer)
{
    const auto from = load(locations, older);
    if (!from)
        return HistoryResult<DatabaseDiff>::failure(from.error());
    const auto to = load(locations, newer);
    if (!to)
        return HistoryResult<DatabaseDiff>::failure(to.error());
    return DatabaseDiff::between(from.value(), to.value());
}

QString missingOrDamaged(const DatabaseVersion &version, const QString &path)
{
    return QStringLiteral("The file of database version %1 is missing or damaged: %2.")
        .arg(version.id)
        .arg(QDir::toNativeSeparators(path));
}

} // namespace KeptVersionFiles
