#pragma once

#include "core/base/Failure.h"
#include "core/storage/DataLocations.h"

#include <QString>

#include <optional>

class Inet;

// The time-out and proxy that every transfer uses: the one owner of the store's section
// "inet", its key names and their spelling, the defaults and the conversions. Read afresh
// before each download and each submission run, so that a change applies without a restart.
struct TransferSettings {
    int timeoutSeconds = DefaultTimeout;
    QString proxy;

    // What a missing time-out, or one that is not a whole number, stands for; only a store
    // edited by hand holds the latter.
    static constexpr int DefaultTimeout = 30;

    struct FirstRun {
        bool isFirst = false;
        // Why the default could not be saved.
        Failure saveError;
    };

    static TransferSettings read(const DataLocations &locations);
    // The time-out exactly as stored, for the Settings dialog to show; empty when missing.
    static QString storedTimeoutText(const DataLocations &locations);
    static int timeoutFrom(const QString &stored);

    // The stored time-out doubles as the first-run marker: when it is missing or empty, the
    // default is saved (and nothing else, so that no proxy entry appears) and the caller
    // tells the user.
    static FirstRun recordFirstRun(const DataLocations &locations);

    // Saves the time-out, then the proxy; the reason when the store cannot be written, and
    // then nothing after the entry that failed is saved.
    [[nodiscard]] Failure save(const DataLocations &locations) const;

    // Sets the time-out, then the proxy, the order the component expects.
    void applyTo(Inet &inet) const;
};
