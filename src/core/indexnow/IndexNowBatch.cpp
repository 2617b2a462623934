/*
 * Splits the newline-ended text of a batch back into its addresses.
 */
#include "core/indexnow/IndexNowBatch.h"

QStringList IndexNowBatch::urls() const
{
    QStringList list;
    list.reserve(urlCount);
    for (qsizetype start = 0; start < urlLines.size();) {
        // The last line needs its '\n' too: "a\nb\n" gives a and b.
        const qsizetype end = urlLines.indexOf('\n', start);
        list.append(QString::fromUtf8(urlLines.sliced(start, end - start)));
        start = end + 1;
    }
    return list;
}
