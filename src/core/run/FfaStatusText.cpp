/*
 * Turns a transfer state into the wording of the status line, with the entry added where the step
 * concerns the address. It keeps nothing between calls, so each text depends on the arguments
 * alone.
 */
#include "core/run/FfaStatusText.h"

#include "core/net/Inet.h"

std::optional<QString> FfaStatusText(int state, const QString &entry, int responseCode, const QString &responseInfo)
{
    switch (state) {
    case icResolvingHost: return QStringLiteral("looking up ip address of ") + entry;
    case icHostResolved: return QStringLiteral("ip address found");
    case icConnecting: return QStringLiteral("connecting to ") + entry;
    case icConnected: return QStringLiteral("connected");
    case icRequesting: return QStringLiteral("sending a request to ") + entry;
    case icRequestSent: return QStringLiteral("request sent");
    case icReceivingResponse: return QStringLiteral("receiving a response from ") + entry;
    case icResponseReceived: return QStringLiteral("response received");
    case icDisconnecting: return QStringLiteral("disconnecting from ") + entry;
    case icDisconnected: return QStringLiteral("disconnected");
    // The one state that uses the code and text: 404 with "Not Found" gives "error 404 Not Found".
    case icError: return QStringLiteral("error ") + QString::number(responseCode) + QLatin1Char(' ') + responseInfo;
    case icResponseCompleted:
        // The misspelling is the program's own and users know the line by it.
        return QStringLiteral("resquest completed - ") + entry;
    // State 0, for one, falls here; no value differs from an empty text, which would blank the
    // line.
    default: return std::nullopt;
    }
}
