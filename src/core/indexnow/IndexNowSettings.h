#pragma once

#include "core/base/Failure.h"

#include "core/settings/Endpoints.h"

#include <QString>

#include <optional>

// The IndexNow entries of settings.ini, section [indexnow]: the key, where its file lives,
// the service to send to and whether every "Submit!" also announces the site there.
struct IndexNowSettings {
    QString key;
    // Empty: the default "/KEY.txt" on each submitted host.
    QString keyLocation;
    // The service the user named, or else the one the build or endpoints.conf names.
    QString endpoint;
    bool onSubmit = false;

    // Read afresh each time, so that a change in the window applies to the next run. A
    // missing or empty endpoint reads as the default; onsubmit is on only for "1".
    static IndexNowSettings read(const DataLocations &locations);
    // Writes all four entries; an error text naming the file when the store cannot be written.
    // The default endpoint is stored empty, so that it follows endpoints.conf and the build
    // instead of becoming the user's own choice; any other endpoint is kept as it is.
    [[nodiscard]] Failure save(const DataLocations &locations) const;
};
