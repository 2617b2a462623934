#include "cli/HistoryCells.h"

#include "core/history/HistoryTime.h"
#include "core/net/HttpStatusText.h"

namespace HistoryCells {

QString time(const QJsonValue &stored, bool utc)
{
    const QDateTime moment = HistoryTime::fromText(stored.toString());
    if (!moment.isValid())
        return {};
    // The run's number tells apart runs of one minute; seconds and milliseconds would take the
    // address's room. --utc is for matching logs, so it keeps the seconds.
    return utc ? moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
               : moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString result(const QJsonValue &verdict, const QJsonValue &httpStatus, const QJsonValue &error)
{
    QString words = verdict.toString();
    if (httpStatus.isDouble() && words != QLatin1String("accepted"))
        words += QLatin1Char(' ') + HttpStatusText::of(httpStatus.toInt());
    if (error.isString() && !error.toString().isEmpty())
        words += QStringLiteral(": ") + error.toString();
    return words;
}

} // namespace HistoryCells
