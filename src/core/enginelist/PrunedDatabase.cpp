#include "core/enginelist/PrunedDatabase.h"

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The reader drops blanks around an entry and ends it at a comma unless quotes protect them.
// No entry it read holds a quote or a line end, so quoting the whole entry is always enough.
bool needsQuotes(const QString &entry)
{
    return entry.contains(QLatin1Char(',')) || (!entry.isEmpty() && (isBlank(entry.front()) || isBlank(entry.back())));
}

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

namespace PrunedDatabase {

QByteArray textWithout(const EngineList &list, const QSet<QString> &removed)
{
    QByteArray text;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString entry = list.at(i);
        if (removed.contains(entry))
            continue;
        const QByteArray line = needsQuotes(entry) ? '"' + entry.toUtf8() + '"' : entry.toUtf8();
        // The reader drops one mark at the start of the file; a first entry that begins with
        // one of its own keeps it behind a mark written for the reader to drop.
        if (text.isEmpty() && line.startsWith(ByteOrderMark))
            text += ByteOrderMark;
        text += line + "\r\n";
    }
    return text;
}

} // namespace PrunedDatabase
