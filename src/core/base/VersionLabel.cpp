/*
 * Builds the version label from numbers its caller passes in.
 */
#include "core/base/VersionLabel.h"

QString versionLabelText(int major, int minor, int revision)
{
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}
