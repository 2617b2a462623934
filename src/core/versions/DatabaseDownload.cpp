#include "core/versions/DatabaseDownload.h"

#include "core/net/Inet.h"
#include "core/settings/Endpoints.h"
#include "core/settings/TransferSettings.h"
#include "core/storage/SafeFile.h"

#include <QDir>

namespace {

QString fetchFailure(const TransferOutcome &outcome)
{
    if (outcome.state == 0)
        return QStringLiteral("The fetch of %1 was given up.").arg(DatabaseDownload::sourceAddress());
    return QStringLiteral("Could not fetch %1: error %2 %3.")
        .arg(DatabaseDownload::sourceAddress())
        .arg(outcome.responseCode)
        .arg(outcome.errorText);
}

DatabaseDownload::Result failed(const QString &reason)
{
    DatabaseDownload::Result result;
    result.failure = reason;
    return result;
}

} // namespace

namespace DatabaseDownload {

QString sourceAddress()
{
    return Endpoints::VendorWebBase() + QStringLiteral("/-update-/a-cgi.txt");
}

Fetched fetch(Inet &inet)
{
    TransferSettings::read().applyTo(inet);
    Fetched fetched;
    const QMetaObject::Connection watch = QObject::connect(
        &inet, &Inet::finished, [&fetched](const TransferOutcome &outcome) { fetched.outcome = outcome; });
    fetched.body = inet.OpenURL(sourceAddress());
    // Gone already when the component was destroyed during the wait.
    QObject::disconnect(watch);
    return fetched;
}

Result store(const QByteArray &body, const DatabaseWriteLock::WaitNotice &lockWaitNotice)
{
    const DatabaseLocations locations = DatabaseLocations::standard();
    const auto held = DatabaseWriteLock::take(locations, lockWaitNotice);
    if (!held)
        return failed(held.error());
    // Opened under the lock and before lot.vl is replaced, so that a lot.vl it has not seen yet
    // is kept as 'found'; the new version is kept before lot.vl is written.
    auto versions = DatabaseStore::open(locations);
    auto kept = versions ? versions.value().keep(body, VersionSource::Download, held.value())
                         : HistoryResult<LiveChange>::failure(versions.error());
    if (const std::optional<QString> reason = SafeFile::write(locations.liveFile, body))
        return failed(
            QStringLiteral("Could not write %1: %2.").arg(QDir::toNativeSeparators(locations.liveFile), *reason));
    Result result;
    if (kept) {
        versions.value().markWritten(kept.value());
        result.change = kept.value();
    } else {
        result.versionProblem = QStringLiteral("The new database was not kept as a version: %1").arg(kept.error());
    }
    return result;
}

Result run(Inet &inet, const DatabaseWriteLock::WaitNotice &lockWaitNotice)
{
    const Fetched fetched = fetch(inet);
    if (!fetched.body)
        return failed(fetchFailure(fetched.outcome));
    return store(*fetched.body, lockWaitNotice);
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
