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

// Pumps events until the condition holds or the deadline passes; returns the condition.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace TestEnvironment
