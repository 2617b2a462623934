/*
 * Formats and parses the history's times, converting to UTC first: 11:30 at +02:00 is stored as
 * 09:30Z.
 */
#include "core/history/HistoryTime.h"

namespace HistoryTime {

QString text(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime fromText(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString now()
{
    return text(QDateTime::currentDateTimeUtc());
}

} // namespace HistoryTime
