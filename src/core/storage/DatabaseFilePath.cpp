/*
 * Builds the path afresh on each call, without checking that the file exists.
 */
#include "core/storage/DatabaseFilePath.h"

#include "core/base/ApplicationInfo.h"

QString DatabaseFilePath()
{
    return ApplicationInfo::applicationFolder() + QStringLiteral("/lot.vl");
}
