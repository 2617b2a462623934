/*
 * Derives each text that shows the program's name or version from the title and three build
 * macros. The texts go through the accessors, so a changed macro reaches them all.
 */
#include "core/base/ApplicationInfo.h"

#include "core/base/VersionLabel.h"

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

QString welcomeVersionText()
{
    return QStringLiteral("%1 version %2.%3.%4")
        .arg(title())
        .arg(versionMajor())
        .arg(versionMinor())
        .arg(versionRevision());
}

QString versionPagePath()
{
    // Underscores part the numbers here, where the other texts use dots.
    return QStringLiteral("/%1_%2_%3.htm").arg(versionMajor()).arg(versionMinor()).arg(versionRevision());
}

QString userAgent()
{
    return QStringLiteral("%1/%2.%3.%4").arg(title()).arg(versionMajor()).arg(versionMinor()).arg(versionRevision());
}

QString versionLabel()
{
    // The wording lives in versionLabelText, which takes plain numbers and needs no build macros.
    return versionLabelText(versionMajor(), versionMinor(), versionRevision());
}

} // namespace ApplicationInfo
