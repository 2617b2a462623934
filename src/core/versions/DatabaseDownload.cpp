/*
 * Downloads the engine database in two steps: fetch waits for the body and records how the
 * transfer ended, and store keeps the body as a version and writes it to lot.vl under the write
 * lock. run joins the two and words the reason when no body came. A body that cannot be kept as a
 * version is still written to lot.vl, with the problem reported beside the result.
 */
#include "core/versions/DatabaseDownload.h"

#include "core/net/Inet.h"
#include "core/settings/Endpoints.h"
#include "core/settings/TransferSettings.h"
#include "core/storage/SafeFile.h"

#include <QDir>

namespace {

QString fetchFailure(const QString &source, const TransferOutcome &outcome)
{
    // In state 0 there is no code or error text to quote, so the message does without them.
    if (outcome.state == 0)
        return QStringLiteral("The fetch of %1 was given up.").arg(source);
    return QStringLiteral("Could not fetch %1: error %2 %3.")
        .arg(source)
        .arg(outcome.responseCode)
        .arg(outcome.errorText);
}

DatabaseDownload::Outcome failed(const QString &reason)
{
    DatabaseDownload::Outcome result;
    result.failure = reason;
    return result;
}

} // namespace

namespace DatabaseDownload {

QString sourceAddress(const DataLocations &locations)
{
    return Endpoints::VendorWebBase(locations) + QStringLiteral("/-update-/a-cgi.txt");
}

Fetched fetch(const DataLocations &locations, Inet &inet)
{
    TransferSettings::read(locations).applyTo(inet);
    Fetched fetched;
    // The lambda writes into a local variable, so the connection must be cut before this function
    // returns.
    const QMetaObject::Connection watch = QObject::connect(
        &inet, &Inet::finished, [&fetched](const TransferOutcome &outcome) { fetched.outcome = outcome; });
    fetched.body = inet.OpenURL(sourceAddress(locations));
    // Gone already when the component was destroyed during the wait.
    QObject::disconnect(watch);
    return fetched;
}

Outcome store(const DataLocations &locations, const QByteArray &body,
              const DatabaseWriteLock::WaitNotice &lockWaitNotice)
{
    // held lives to the end of the function, so the lock covers opening the store, keeping the
    // version and writing lot.vl.
    const auto held = DatabaseWriteLock::take(locations, lockWaitNotice);
    if (!held)
        return failed(held.error());
    // Opened under the lock and before lot.vl is replaced, so that a lot.vl it has not seen yet
    // is kept as 'found'; the new version is kept before lot.vl is written.
    auto versions = DatabaseStore::open(locations);
    // A store that cannot be opened becomes a failed keep with the same reason, so the one test of
    // kept below covers both cases.
    auto kept = versions ? versions.value().keep(body, VersionSource::Download, held.value())
                         : Result<LiveChange>::failure(versions.error());
    // Returning here leaves out markWritten, so the recorded stamp is not moved on to a list that
    // lot.vl does not hold.
    if (const Failure reason = SafeFile::write(locations.liveFile, body))
        return failed(
            QStringLiteral("Could not write %1: %2.").arg(QDir::toNativeSeparators(locations.liveFile), *reason));
    Outcome result;
    if (kept) {
        // Has to follow the write, because markWritten takes the size and time of the file now on
        // disk.
        versions.value().markWritten(kept.value());
        result.change = kept.value();
    } else {
        result.versionProblem = QStringLiteral("The new database was not kept as a version: %1").arg(kept.error());
    }
    return result;
}

Outcome run(const DataLocations &locations, Inet &inet, const DatabaseWriteLock::WaitNotice &lockWaitNotice)
{
    const Fetched fetched = fetch(locations, inet);
    if (!fetched.body)
        return failed(fetchFailure(sourceAddress(locations), fetched.outcome));
    return store(locations, *fetched.body, lockWaitNotice);
}

std::optional<QString> statusText(int state, int responseCode, const QString &responseInfo)
{
    switch (state) {
    case icResolvingHost: return QStringLiteral("looking up ip address of host computer");
    case icHostResolved: return QStringLiteral("ip address found");
    case icConnecting: return QStringLiteral("connecting with database server!");
    case icConnected: return QStringLiteral("connected");
    case icRequesting: return QStringLiteral("sending a request to host computer");
    case icRequestSent: return QStringLiteral("request sent");
    case icReceivingResponse: return QStringLiteral("Downloading a new database.......");
    case icResponseReceived: return QStringLiteral("Database successfully downloaded");
    case icDisconnecting: return QStringLiteral("disconnecting from host computer");
    case icError: return QStringLiteral("error ") + QString::number(responseCode) + QLatin1Char(' ') + responseInfo;
    case icResponseCompleted: return QStringLiteral("resquest completed - all data received");
    default: return std::nullopt;
    }
}

} // namespace DatabaseDownload
