#include "core/settings/TimeoutField.h"

#include <limits>

namespace TimeoutField {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// Whether the fraction's digits round the whole part away from zero: above a half always,
// exactly a half only when that makes the whole part even.
bool roundsUp(QStringView fraction, qint64 whole)
{
    if (fraction.isEmpty() || fraction[0] < QLatin1Char('5'))
        return false;
    if (fraction[0] > QLatin1Char('5'))
        return true;
    for (const QChar c : fraction.mid(1)) {
        if (c != QLatin1Char('0'))
            return true;
    }
    return whole % 2 != 0;
}

} // namespace

std::optional<qint16> toSeconds(const QString &text)
{
    QStringView number = QStringView(text).trimmed();
    bool negative = false;
    if (number.startsWith(QLatin1Char('-')) || number.startsWith(QLatin1Char('+'))) {
        negative = number[0] == QLatin1Char('-');
        number = number.mid(1);
    }

    const qsizetype point = number.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? number : number.left(point);
    const QStringView fraction = point < 0 ? QStringView() : number.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (!allDigits(whole) || !allDigits(fraction))
        return std::nullopt;

    while (whole.startsWith(QLatin1Char('0')))
        whole = whole.mid(1);
    // Six digits are already far outside the range; stopping here keeps the sum from overflowing.
    if (whole.size() > 6)
        return std::nullopt;

    qint64 magnitude = whole.isEmpty() ? 0 : whole.toLongLong();
    if (roundsUp(fraction, magnitude))
        ++magnitude;
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(value);
}

QString fieldText(const QString &stored)
{
    return stored.isEmpty() ? QStringLiteral("30") : stored;
}

QString storedText(int seconds)
{
    return QString::number(seconds);
}

QString acceptedInput()
{
    return QStringLiteral("Please enter the time out as a whole number of seconds, such as 30.");
}

} // namespace TimeoutField
