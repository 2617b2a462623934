/*
 * Works out where each data file lives, either from the user's folders or inside one given folder,
 * and derives further paths from those. Apart from making the data folder in forUser, building the
 * value only joins text. The check for the program's own folders does consult the file system,
 * since it has to see through links.
 */
#include "core/storage/DataLocations.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The path with every link on the way resolved, as far as it exists; what does not exist yet
// is appended as given.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    // The canonical path is empty when the file does not exist, which is the case for a name about
    // to be saved.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // The recursion ends here at the root, whose parent is itself.
    if (info.fileName().isEmpty() || info.path() == info.filePath())
        return info.filePath();
    // For /link/new.vl, where link leads to /data and new.vl does not exist, the parent resolves
    // to /data and the result is /data/new.vl.
    return resolvedPath(info.path()) + QLatin1Char('/') + info.fileName();
}

} // namespace

DataLocations DataLocations::forUser(const QStringList &configFolders, const QString &dataFolder)
{
    const QString programFolder = QStringLiteral("/velocast3");
    DataLocations locations;
    // first() must not be called on an empty list; without configuration folders both paths stay
    // empty.
    if (!configFolders.isEmpty()) {
        locations.settingsFile = configFolders.first() + programFolder + QStringLiteral("/settings.ini");
        locations.updateServicesFile = configFolders.first() + programFolder + QStringLiteral("/update-services.txt");
    }
    for (const QString &folder : configFolders)
        locations.endpointsFiles.append(folder + programFolder + QStringLiteral("/endpoints.conf"));
    const QString data = dataFolder + programFolder;
    QDir().mkpath(data);
    locations.liveFile = data + QStringLiteral("/lot.vl");
    locations.versionsFolder = data + QStringLiteral("/databases");
    locations.historyFile = data + QStringLiteral("/history.sqlite");
    return locations;
}

DataLocations DataLocations::inFolder(const QString &folder)
{
    // The values follow the declaration order of the members, so reordering the struct would
    // silently swap paths.
    return {folder + QStringLiteral("/settings.ini"),   {folder + QStringLiteral("/endpoints.conf")},
            folder + QStringLiteral("/lot.vl"),         folder + QStringLiteral("/databases"),
            folder + QStringLiteral("/history.sqlite"), folder + QStringLiteral("/update-services.txt")};
}

QString DataLocations::dataFolder() const
{
    return QFileInfo(liveFile).path();
}

QString DataLocations::versionFile(const QString &sha256) const
{
    return versionsFolder + QLatin1Char('/') + sha256 + QStringLiteral(".vl");
}

QString DataLocations::lockFile() const
{
    return liveFile + QStringLiteral(".lock");
}

bool DataLocations::holds(const QString &path) const
{
    const QString resolved = resolvedPath(path);
    for (const QString &folder : {QFileInfo(liveFile).path(), QFileInfo(historyFile).path(), versionsFolder}) {
        const QString own = resolvedPath(folder);
        // The added slash keeps a sibling out: /data/velocast3-old begins with /data/velocast3 but
        // is not inside it.
        if (resolved == own || resolved.startsWith(own + QLatin1Char('/')))
            return true;
    }
    return false;
}
