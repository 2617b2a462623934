/*
 * Converts fields to QVariants for binding and back, one overload per type; the std::optional
 * templates pick theirs by the contained type, so a new type needs both an of and a read.
 */
#include "core/history/HistoryValue.h"

#include "core/history/HistoryTime.h"

namespace HistoryValue {

QVariant of(qint64 value)
{
    return value;
}

QVariant of(int value)
{
    return value;
}

QVariant of(const QString &text)
{
    return text.isNull() ? QVariant(QLatin1String("")) : QVariant(text);
}

QVariant of(const QDateTime &time)
{
    return time.isValid() ? QVariant(HistoryTime::text(time)) : QVariant();
}

QVariant of(double value)
{
    return value;
}

// Unlike of, which keeps an empty text as text.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// NULL reads as 0 here; only the std::optional overload keeps the two apart.
void read(const QVariant &stored, qint64 &value)
{
    value = stored.toLongLong();
}

void read(const QVariant &stored, int &value)
{
    value = stored.toInt();
}

void read(const QVariant &stored, double &value)
{
    value = stored.toDouble();
}

void read(const QVariant &stored, QString &text)
{
    text = stored.toString();
}

void read(const QVariant &stored, QDateTime &time)
{
    time = stored.isNull() ? QDateTime() : HistoryTime::fromText(stored.toString());
}

} // namespace HistoryValue
