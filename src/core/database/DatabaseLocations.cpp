/*
 * Works out where the database, its saved versions and the history lie, either in the standard
 * places or all under one given folder.
 */
#include "core/database/DatabaseLocations.h"

#include "core/history/HistoryDatabase.h"
#include "core/update/DatabaseFilePath.h"

#include <QFileInfo>

DatabaseLocations DatabaseLocations::standard()
{
    const QString history = HistoryDatabase::defaultPath();
    // The versions folder sits beside the history file, so it follows wherever that path leads.
    return {DatabaseFilePath(), QFileInfo(history).path() + QStringLiteral("/databases"), history};
}

DatabaseLocations DatabaseLocations::inFolder(const QString &folder)
{
    return {folder + QStringLiteral("/lot.vl"), folder + QStringLiteral("/databases"),
            folder + QStringLiteral("/history.sqlite")};
}

QString DatabaseLocations::versionFile(const QString &sha256) const
{
    // Named by content hash, so equal contents share one file name.
    return versionsFolder + QLatin1Char('/') + sha256 + QStringLiteral(".vl");
}
