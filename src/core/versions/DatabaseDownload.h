#pragma once

#include "core/base/Failure.h"

#include "core/net/TransferOutcome.h"
#include "core/versions/DatabaseStore.h"

#include <QByteArray>
#include <QString>

#include <optional>

class Inet;

// The engine database download behind the update dialog's "Update Database?", without the
// dialog, in two steps: fetch, then store.
namespace DatabaseDownload {

struct Fetched {
    // The whole body when the fetch succeeded.
    std::optional<QByteArray> body;
    // How the transfer ended; state 0 when it never reported an end (the program quit).
    TransferOutcome outcome;
};

struct Outcome {
    // Why there is no new lot.vl; nothing when the body is in place.
    Failure failure;
    // The body as a version of the engine database, and its change against the lot.vl before;
    // nothing when it could not be kept as one.
    std::optional<LiveChange> change;
    // Why the body, though in place as lot.vl, was not kept as a version: the history could not
    // be opened or written. It never stops the download.
    Failure versionProblem;

    bool stored() const { return !failure; }
};

// VendorWebBase + "/-update-/a-cgi.txt".
QString sourceAddress(const DataLocations &locations);

// Reads the settings afresh, sets them on the component and fetches the database. The
// component may be destroyed while this waits; it is not touched again.
Fetched fetch(const DataLocations &locations, Inet &inet);

// Keeps the body as a 'download' version and then puts it in place of lot.vl through the
// crash-safe write, so that a failure leaves an existing lot.vl as it was; all of it under the
// engine database's write lock, which may be waited for (lockWaitNotice is then called).
Outcome store(const DataLocations &locations, const QByteArray &body,
              const DatabaseWriteLock::WaitNotice &lockWaitNotice = {});

// Fetch, then store; an existing lot.vl stays as it was on any failure.
Outcome run(const DataLocations &locations, Inet &inet, const DatabaseWriteLock::WaitNotice &lockWaitNotice = {});

// The status line for a state of the component; nothing where the line stays as it is.
std::optional<QString> statusText(int state, int responseCode, const QString &responseInfo);

} // namespace DatabaseDownload
