#pragma once

#include <QString>

// Facts about the program itself: its title (which also titles every message box) and its
// version, taken from the build.
namespace ApplicationInfo {

QString title();
QString publisher();
int versionMajor();
int versionMinor();
int versionRevision();

// Every text that shows the version is made here from the build's numbers, so that a new
// version number in CMakeLists.txt changes them all at once.
// "Velocast version 3.5.6", on the main window's Welcome tab.
QString welcomeVersionText();
// "/3_5_6.htm", the vendor's page about this version, opened by "Check for Updates".
QString versionPagePath();
// "Velocast/3.5.6", the User-Agent of every request.
QString userAgent();
// "Version 3.5.6", the About box's version label.
QString versionLabel();

} // namespace ApplicationInfo
