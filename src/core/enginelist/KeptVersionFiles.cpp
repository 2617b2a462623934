/*
 * Finds a version's file by its recorded hash, loads it, and compares two such files, giving a
 * failure text when either cannot be used.
 */
#include "core/enginelist/KeptVersionFiles.h"

#include <QDir>

namespace KeptVersionFiles {

Result<EngineList> load(const DataLocations &locations, const DatabaseVersion &version)
{
    const QString path = locations.versionFile(version.sha256);
    std::optional<EngineList> list = EngineList::load(path);
    // A file that still reads but whose bytes changed fails here; the list's hash was taken before
    // splitting rewrote quoted fields.
    if (!list || list->sha256() != version.sha256)
        return Result<EngineList>::failure(missingOrDamaged(version, path));
    return std::move(*list);
}

Result<DatabaseDiff> diff(const DataLocations &locations, const DatabaseVersion &older, const DatabaseVersion &newer)
{
    // When both files are bad, the error names only the older one.
    const auto from = load(locations, older);
    if (!from)
        return Result<DatabaseDiff>::failure(from.error());
    const auto to = load(locations, newer);
    if (!to)
        return Result<DatabaseDiff>::failure(to.error());
    return DatabaseDiff::between(from.value(), to.value());
}

QString missingOrDamaged(const DatabaseVersion &version, const QString &path)
{
    return QStringLiteral("The file of database version %1 is missing or damaged: %2.")
        .arg(version.id)
        .arg(QDir::toNativeSeparators(path));
}

} // namespace KeptVersionFiles
