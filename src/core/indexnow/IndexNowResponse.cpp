#include "core/indexnow/IndexNowResponse.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QRegularExpression &secondsPattern()
{
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,9}$"));
    return seconds;
}

// An HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT") is a form of the e-mail date, but Qt's
// reader of those takes the zone only as an offset.
QDateTime httpDate(const QString &value)
{
    QString date = value;
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(4) + QStringLiteral(" +0000");
    return QDateTime::fromString(date, Qt::RFC2822Date);
}

// The wait a Retry-After value asks for, in words. The value comes from the network, so it
// is only ever shown after it has been read as a number or a date.
QString waitFor(const QString &retryAfter, const QDateTime &now)
{
    const QString value = retryAfter.trimmed();
    if (secondsPattern().match(value).hasMatch()) {
        const int count = value.toInt();
        return count == 1 ? QStringLiteral("Try again in 1 second.")
                          : QStringLiteral("Try again in %1 seconds.").arg(count);
    }
    const QDateTime until = httpDate(value);
    if (until.isValid()) {
        const QString when = until.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
        return until <= now ? QStringLiteral("It allowed new requests again from %1.").arg(when)
                            : QStringLiteral("Try again after %1.").arg(when);
    }
    return QStringLiteral("Wait a while before trying again.");
}

} // namespace

namespace IndexNowResponse {

bool isAccepted(int status)
{
    return status == 200 || status == 202;
}

QString text(int status, const QString &retryAfter, const QDateTime &now)
{
    switch (status) {
    case 200: return QStringLiteral("Submitted: the search engines received the addresses.");
    case 202: return QStringLiteral("Accepted: the addresses were received; the key is still being checked.");
    case 400: return QStringLiteral("Bad request: the service could not read the submission.");
    case 403: return QStringLiteral("Key not valid: the key file was not found or does not hold this key.");
    case 422: return QStringLiteral("Unprocessable: addresses are not on the host, or the key does not match them.");
    case 429: return QStringLiteral("Too many requests: the service asks to slow down. ") + waitFor(retryAfter, now);
    default: return QStringLiteral("The service answered with HTTP status %1.").arg(status);
    }
}

std::optional<std::chrono::milliseconds> retryDelay(const QString &retryAfter, const QDateTime &now)
{
    const QString value = retryAfter.trimmed();
    if (secondsPattern().match(value).hasMatch())
        return std::chrono::seconds(value.toLongLong());
    const QDateTime until = httpDate(value);
    if (!until.isValid())
        return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(until), 0));
}

} // namespace IndexNowResponse
