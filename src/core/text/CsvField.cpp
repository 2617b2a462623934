/*
 * Quotes a field only when it needs it, doubling inner quotes before the outer ones are added: a"b
 * becomes "a""b".
 */
#include "core/text/CsvField.h"

#include <algorithm>

QString CsvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    const bool needsQuotes = std::any_of(text.cbegin(), text.cend(),
                                         [](QChar character) { return special.contains(character); });
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
