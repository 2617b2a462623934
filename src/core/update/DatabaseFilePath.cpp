/*
 * Appends the fixed name lot.vl to the application folder's path.
 */
#include "core/update/DatabaseFilePath.h"

#include "core/shell/ApplicationInfo.h"

QString DatabaseFilePath()
{
    return ApplicationInfo::applicationFolder() + QStringLiteral("/lot.vl");
}
