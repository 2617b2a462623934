#include "core/settings/TimeoutField.h"

#include "FuzzSupport.h"

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any text typed into the seconds field converts to what long double arithmetic gives for a
// plain decimal number, or to nothing; a converted value is stored as text that converts back
// to the same value.

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

struct Decimal {
    qsizetype wholeDigits = 0; // without leading zeros
    qsizetype fractionDigits = 0; // without trailing zeros
};

// A sign, digits, a point and digits, with at least one digit; nothing else.
std::optional<Decimal> plainDecimal(QStringView text)
{
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? text : text.left(point);
    QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    for (const QStringView part : {whole, fraction}) {
        for (const QChar c : part) {
            if (!isAsciiDigit(c))
                return std::nullopt;
        }
    }
    while (whole.startsWith(QLatin1Char('0')))
        whole = whole.mid(1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return Decimal{whole.size(), fraction.size()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<qint16> seconds = TimeoutField::toSeconds(text);
    if (seconds) {
        const QString stored = TimeoutField::storedText(*seconds);
        fuzzCheck(stored == QString::number(*seconds), "stored as plain decimal");
        fuzzCheck(TimeoutField::toSeconds(stored) == seconds, "stored text converts back");
    }

    const QString trimmed = text.trimmed();
    const std::optional<Decimal> decimal = plainDecimal(trimmed);
    if (!decimal) {
        fuzzCheck(!seconds, "only plain decimal numbers convert");
        return 0;
    }
    // Long double holds seven whole and twelve fraction digits exactly enough to tell a half
    // from its neighbours; longer numbers are only checked for their syntax above.
    if (decimal->wholeDigits > 7 || decimal->fractionDigits > 12)
        return 0;
    const long double value = std::strtold(trimmed.toLatin1().constData(), nullptr);
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(value); // a half goes to the even neighbour
    const bool inRange = rounded >= -32768.0L && rounded <= 32767.0L;
    fuzzCheck(inRange == seconds.has_value(), "out of range gives nothing");
    if (inRange)
        fuzzCheck(*seconds == static_cast<qint16>(rounded), "rounded value");
    return 0;
}
