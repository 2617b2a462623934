#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// How a record's fields are kept in the history's columns and read back: numbers as they
// are, an unknown value as NULL (so sqlite3 shows "no value" rather than 0 or an empty text),
// times as HistoryTime text.
namespace HistoryValue {

QVariant of(qint64 value);
QVariant of(int value);
// Qt binds a null QString as NULL; a field left empty is still text.
QVariant of(const QString &text);
// NULL for an invalid time.
QVariant of(const QDateTime &time);
QVariant of(double value);
template<typename T> QVariant of(const std::optional<T> &value)
{
    return value ? of(*value) : QVariant();
}
// NULL for an empty text: "no error", "no answer".
QVariant textOrNull(const QString &text);

void read(const QVariant &stored, qint64 &value);
void read(const QVariant &stored, int &value);
void read(const QVariant &stored, double &value);
// NULL reads as an empty text.
void read(const QVariant &stored, QString &text);
// NULL reads as an invalid time.
void read(const QVariant &stored, QDateTime &time);
template<typename T> void read(const QVariant &stored, std::optional<T> &value)
{
    if (stored.isNull()) {
        value.reset();
        return;
    }
    T known{};
    read(stored, known);
    value = known;
}

} // namespace HistoryValue
