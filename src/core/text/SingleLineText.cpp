/*
 * Copies the text in one pass, putting a space where a line break stood.
 */
#include "core/text/SingleLineText.h"

QString singleLineText(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            line.append(QLatin1Char(' '));
            // Skips the LF of a CR LF pair, which would otherwise add a second space.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            line.append(QLatin1Char(' '));
        } else {
            line.append(c);
        }
    }
    return line;
}
