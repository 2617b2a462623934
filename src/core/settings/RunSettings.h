#pragma once

#include "core/base/Failure.h"
#include "core/storage/DataLocations.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a submission run goes beyond the one-page-at-a-time run: how many pages it posts to at
// once, and how long a page that took the site is left alone. The one owner of the store's
// section "run". Both are off by default, and then a run is the plain one, request for request.
struct RunSettings {
    static constexpr int MinimumConnections = 1;
    static constexpr int MaximumConnections = 64;
    // A generous bound that still fits a time stamp: ten years.
    static constexpr int MaximumRepostHours = 24 * 365 * 10;

    int connections = MinimumConnections;
    // Pages that accepted the same site address within this many hours are skipped; nothing
    // is skipped when unset.
    std::optional<int> repostAfterHours;

    struct Read;
    // Values that cannot be used read as their default; the notes say which and why.
    static Read read(const DataLocations &locations);

    // Writes both entries; an unset repost interval is written empty.
    [[nodiscard]] Failure save(const DataLocations &locations) const;

    // The number of connections a text stands for, or nothing outside 1 to 64.
    static std::optional<int> connectionsFrom(const QString &text);
    // The repost interval a text stands for: empty text is unset, a whole number of hours from
    // 1 up; anything else is nothing.
    static std::optional<std::optional<int>> repostHoursFrom(const QString &text);
};

struct RunSettings::Read {
    RunSettings settings;
    // One line per entry that could not be used, for the command line to show.
    QStringList notes;
};
