#pragma once

#include "core/history/HistoryResult.h"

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
    // Entries a run cannot post to, in file order: they would each end in an error line.
    QStringList otherEntries;
    // Entries that stand more than once, each once, where it first repeats; and how many
    // entries are such repeats (a page listed three times counts two).
    QStringList duplicates;
    qint64 repeatedEntries = 0;
};

namespace DatabaseImport {

// Reads and counts the file, or the reason it cannot be a database, naming the file: it cannot
// be read, is not a regular file, is empty, is larger than a download may be, or holds no web
// address.
HistoryResult<ImportPreview> preview(const QString &file);

} // namespace DatabaseImport
