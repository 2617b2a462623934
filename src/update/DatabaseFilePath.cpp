/*
 * Appends a fixed file name to the application's folder.
 */
#include "update/DatabaseFilePath.h"

#include "shell/ApplicationInfo.h"

QString DatabaseFilePath()
{
    return ApplicationInfo::applicationFolder() + QStringLiteral("/lot.vl");
}
