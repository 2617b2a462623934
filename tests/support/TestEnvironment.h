#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QWidget;

namespace TestEnvironment {

// The temporary folder that stands in for HOME; the XDG folders live below it.
QString home();
QString configHome();
QString dataHome();

// Writes a whole file, creating its folders and replacing what was there; a failure fails
// the running test.
void writeFile(const QString &path, const QByteArray &content);

// Pumps events until the condition holds or the deadline passes; returns the condition.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace TestEnvironment
