/*
 * Looks for the first character that needs an escape and returns the text itself when there is
 * none. Otherwise it copies the part before that character and goes on one UTF-16 unit at a time.
 */
#include "core/text/TerminalText.h"

#include <algorithm>

namespace {

bool isShownRaw(char16_t unit)
{
    if (unit == u'\n' || unit == u'\t')
        return true;
    // Surrogates pass, so a character outside the basic plane keeps both its halves.
    return unit >= 0x20 && unit != 0x7f && (unit < 0x80 || unit > 0x9f);
}

} // namespace

QString TerminalText(const QString &text)
{
    // Almost every text has nothing to escape, and then costs no copy.
    const auto first = std::find_if_not(text.cbegin(), text.cend(),
                                        [](QChar character) { return isShownRaw(character.unicode()); });
    if (first == text.cend())
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    shown.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        const char16_t unit = it->unicode();
        if (isShownRaw(unit))
            shown.append(*it);
        else if (unit < 0x80)
            shown.append(QStringLiteral("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0')));
        else
            shown.append(QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0')));
    }
    return shown;
}
