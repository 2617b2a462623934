/*
 * Recognises web addresses by their scheme and counts them in a list. The text and byte forms
 * apply the same test, and a bare scheme with nothing after it passes both.
 */
#include "core/database/DatabaseContent.h"

namespace DatabaseContent {

bool isWebAddress(const QString &entry)
{
    return entry.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || entry.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isWebAddress(QByteArrayView entry)
{
    const auto startsWith = [entry](QByteArrayView scheme) {
        // The size check comes first: a view need not end in a null byte, so a short entry could
        // otherwise be read past its end.
        return entry.size() >= scheme.size() && qstrnicmp(entry.data(), scheme.data(), scheme.size()) == 0;
    };
    return startsWith("http://") || startsWith("https://");
}

DatabaseCounts countsOf(const EngineList &list)
{
    DatabaseCounts counts;
    counts.pages = list.size();
    // By the bytes: the same answer without decoding millions of entries.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (isWebAddress(list.bytesAt(i)))
            ++counts.webAddresses;
    }
    return counts;
}

} // namespace DatabaseContent
