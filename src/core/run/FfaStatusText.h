#pragma once

#include <QString>

#include <optional>

// What the status line says when the FFA request to entry reports state; nothing for a
// state that leaves the line alone.
std::optional<QString> FfaStatusText(int state, const QString &entry, int responseCode, const QString &responseInfo);
