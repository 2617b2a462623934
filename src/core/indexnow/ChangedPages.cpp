#include "core/indexnow/ChangedPages.h"

#include <QTimeZone>

namespace ChangedPages {

QDateTime lastModified(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return {};
    if (!value.contains(QLatin1Char('T'))) {
        const QDate date = QDate::fromString(value, Qt::ISODate);
        return date.isValid() ? QDateTime(date, QTime(0, 0), QTimeZone::utc()) : QDateTime();
    }
    QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
    // A time without a zone is no W3C date; reading it as UTC is the least surprising guess.
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    return time;
}

bool isDue(const QString &lastModifiedText, const QDateTime &lastAccepted)
{
    return !lastAccepted.isValid() || isDue(lastModified(lastModifiedText), lastAccepted);
}

bool isDue(const QDateTime &lastModified, const QDateTime &lastAccepted)
{
    return !lastAccepted.isValid() || (lastModified.isValid() && lastModified > lastAccepted);
}

} // namespace ChangedPages
