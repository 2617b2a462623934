#include "core/net/FetchFailure.h"

#include "core/net/Inet.h"

QString FetchFailure(const Inet &inet)
{
    // Inet reports an HTTP status after a completed exchange and a transfer error code,
    // always below 100, when no answer came.
    if (inet.ResponseCode() >= 100)
        return QStringLiteral("the server answered HTTP %1 %2").arg(inet.ResponseCode()).arg(inet.ResponseInfo());
    return inet.ResponseInfo();
}
