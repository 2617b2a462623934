/*
 * Derives the database paths from three stored strings and decides whether a given path falls
 * among them. The comparison runs on resolved paths, so a relative spelling or a path through a
 * link is judged by where it leads.
 */
#include "core/storage/DatabaseLocations.h"

#include "core/history/HistoryDatabase.h"
#include "core/storage/DatabaseFilePath.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The path with every link on the way resolved, as far as it exists; what does not exist yet
// is appended as given.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Ends the climb at the root, which is its own parent. With /link leading to /data and no
    // folder new there, /link/new/x becomes /data/new/x.
    if (info.fileName().isEmpty() || info.path() == info.filePath())
        return info.filePath();
    return resolvedPath(info.path()) + QLatin1Char('/') + info.fileName();
}

} // namespace

DatabaseLocations DatabaseLocations::standard()
{
    const QString history = HistoryDatabase::defaultPath();
    return {DatabaseFilePath(), QFileInfo(history).path() + QStringLiteral("/databases"), history};
}

DatabaseLocations DatabaseLocations::inFolder(const QString &folder)
{
    return {folder + QStringLiteral("/lot.vl"), folder + QStringLiteral("/databases"),
            folder + QStringLiteral("/history.sqlite")};
}

QString DatabaseLocations::versionFile(const QString &sha256) const
{
    return versionsFolder + QLatin1Char('/') + sha256 + QStringLiteral(".vl");
}

QString DatabaseLocations::lockFile() const
{
    return liveFile + QStringLiteral(".lock");
}

bool DatabaseLocations::holds(const QString &path) const
{
    const QString resolved = resolvedPath(path);
    for (const QString &folder : {QFileInfo(liveFile).path(), QFileInfo(historyFile).path(), versionsFolder}) {
        const QString own = resolvedPath(folder);
        // The added slash keeps a sibling out: /data/databases2 does not count as inside
        // /data/databases.
        if (resolved == own || resolved.startsWith(own + QLatin1Char('/')))
            return true;
    }
    return false;
}
