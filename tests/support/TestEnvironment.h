#pragma once

#include "core/storage/DataLocations.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace TestEnvironment {

// Points HOME and every XDG folder into a new temporary folder, removes proxy variables and
// selects Qt's offscreen platform, so no test can read or write the real user's settings or
// data and no test process sees another's files. The folder lives as long as the result.
std::unique_ptr<QTemporaryDir> isolateFromUserFolders();

// The temporary folder that stands in for HOME; the XDG folders live below it.
QString home();
QString configHome();
QString dataHome();

// The files a front end started in this environment reads and writes: made the way velocast
// and velocast-cli make theirs, from the XDG folders above.
DataLocations locations();

// Writes a whole file, creating its folders and replacing what was there; a failure fails
// the running test.
void writeFile(const QString &path, const QByteArray &content);

// Pumps events until the condition holds or the deadline passes; returns the condition.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace TestEnvironment
