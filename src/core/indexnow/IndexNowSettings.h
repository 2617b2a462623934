#pragma once

#include "core/base/Failure.h"

#include "core/settings/Endpoints.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The IndexNow entries of settings.ini, section [indexnow]: the key, where its file lives,
// the service to send to and whether every "Submit!" also announces the site there.
struct IndexNowSettings {
    QString key;
    // Empty: the default "/KEY.txt" on each submitted host.
    QString keyLocation;
    // The service the user named, or else the one the build or endpoints.conf names. Several
    // services, separated by spaces, each receive every request.
    QString endpoint;
    bool onSubmit = false;
    // [indexnow] maxwait: seconds an announcement may take before a retry that would end
    // later is given up; 600 when missing or not a positive number.
    std::chrono::seconds maxWait = std::chrono::minutes(10);
    // [indexnow] retrysecondms: how many milliseconds a second of waiting for a retry lasts.
    // Only tests set it, so that back-offs and Retry-After pass in moments; 1000 otherwise.
    std::chrono::milliseconds retrySecond = std::chrono::seconds(1);

    QStringList endpoints() const;

    // Read afresh each time, so that a change in the window applies to the next run. A
    // missing or empty endpoint reads as the default; onsubmit is on only for "1".
    static IndexNowSettings read(const DataLocations &locations);
    // Writes the key, key location, endpoint, onsubmit and maxwait; an error text naming the file when the store cannot
    // be written. The default endpoint is stored empty, so that it follows endpoints.conf and the build instead of
    // becoming the user's own choice; any other endpoint is kept as it is.
    [[nodiscard]] Failure save(const DataLocations &locations) const;
};
