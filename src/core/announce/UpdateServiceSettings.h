#pragma once

#include "core/base/Failure.h"
#include "core/storage/DataLocations.h"

#include <QString>

// The [updateservices] entries of settings.ini: what a ping says besides the site's address,
// and whether every completed "Submit!" also pings the update services and publishes the feed
// to its hubs.
struct UpdateServiceSettings {
    // Empty: the run's title stands for it.
    QString siteName;
    QString feed;
    bool pingOnSubmit = false;
    bool publishOnSubmit = false;

    // Read afresh each time, so that a change in the window applies to the next run; the
    // ticks are on only for "1".
    static UpdateServiceSettings read(const DataLocations &locations);
    // An error text naming the file when the store cannot be written.
    [[nodiscard]] Failure save(const DataLocations &locations) const;
};
