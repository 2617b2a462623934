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

// The folder that holds lot.vl and where the file dialogs start: the per-user data folder,
// created on first use, because an installed program cannot write beside its executable.
QString applicationFolder();

} // namespace ApplicationInfo
