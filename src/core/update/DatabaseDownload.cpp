/*
 * Fetches the engine database through an Inet component and puts the body in place of lot.vl. The
 * stored settings go onto the component before the request, and the file step runs only when a
 * body came back. A separate function turns the component's states into status lines.
 */
#include "core/update/DatabaseDownload.h"

#include "core/shell/Endpoints.h"
#include "core/submission/Inet.h"
#include "core/settings/TransferSettings.h"
#include "core/update/DatabaseFilePath.h"

#include <QSaveFile>

namespace {

// Written beside the old file and renamed over it, so that a failed write leaves the old
// database whole.
bool store(const QByteArray &body)
{
    QSaveFile file(DatabaseFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure: cancelWriting drops the temporary file, and lot.vl is not
    // replaced.
    if (file.write(body) != body.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

namespace DatabaseDownload {

QString sourceAddress()
{
    return Endpoints::VendorWebBase() + QStringLiteral("/-update-/a-cgi.txt");
}

bool run(Inet &inet)
{
    TransferSettings::read().applyTo(inet);
    const std::optional<QByteArray> body = inet.OpenURL(sourceAddress());
    // Without a body, store is not called, so a failed fetch does not touch the disk.
    return body && store(*body);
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
    // Code 404 with the text Not Found gives "error 404 Not Found".
    case icError: return QStringLiteral("error ") + QString::number(responseCode) + QLatin1Char(' ') + responseInfo;
    case icResponseCompleted: return QStringLiteral("resquest completed - all data received");
    default: return std::nullopt;
    }
}

} // namespace DatabaseDownload
