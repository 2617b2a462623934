/*
 * Supplies the program's fixed names, the version numbers set by the build, and its per-user data
 * folder.
 */
#include "core/shell/ApplicationInfo.h"

#include <QDir>
#include <QStandardPaths>

namespace ApplicationInfo {

QString title()
{
    return QStringLiteral("Velocast");
}

QString publisher()
{
    return QStringLiteral("Velocast Software");
}

int versionMajor()
{
    return VELOCAST_VERSION_MAJOR;
}

int versionMinor()
{
    return VELOCAST_VERSION_MINOR;
}

int versionRevision()
{
    return VELOCAST_VERSION_PATCH;
}

QString applicationFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/velocast3");
    // mkpath also makes missing parent folders and accepts an existing one, so repeated calls are
    // harmless.
    QDir().mkpath(folder);
    return folder;
}

} // namespace ApplicationInfo
