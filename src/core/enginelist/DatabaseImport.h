#pragma once

#include "core/base/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// A list of the user's own, read and looked over before it becomes the engine database.
struct ImportPreview {
    QString file;
    // Exactly as read: importing stores these bytes, whatever the file holds by then.
    QByteArray bytes;
    QString sha256;
    // Entries as a run reads them; of them, http:// and https:// addresses.
    qint64 entries = 0;
    qint64 webAddresses = 0;
    // Entries a run cannot post to: they would each end in an error line. How many, and the
    // first ShownExamples of them in file order.
    qint64 otherEntryCount = 0;
    QStringList otherEntries;
    // Entries that stand more than once: how many, and the first ShownExamples of them, each
    // once, where it first repeats; and how many entries are such repeats (a page listed three
    // times counts two).
    qint64 duplicateCount = 0;
    QStringList duplicates;
    qint64 repeatedEntries = 0;

    // Examples enough to see what is wrong with a list; a file of millions of bad entries is
    // counted, not listed.
    static constexpr qsizetype ShownExamples = 100;
};

namespace DatabaseImport {

// Reads and counts the file, or the reason it cannot be a database, naming the file: it cannot
// be read, is not a regular file, is empty, is larger than a download may be, or holds no web
// address.
Result<ImportPreview> preview(const QString &file);

} // namespace DatabaseImport
