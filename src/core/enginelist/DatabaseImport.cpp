#include "core/enginelist/DatabaseImport.h"

#include "core/enginelist/DatabaseContent.h"
#include "core/enginelist/EngineList.h"
#include "core/net/WebAddress.h"
#include "core/storage/DatabaseSizeLimit.h"
#include "core/text/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

Result<ImportPreview> refused(const QString &file, const QString &reason)
{
    return Result<ImportPreview>::failure(
        QStringLiteral("Cannot import %1: %2.").arg(QDir::toNativeSeparators(file), reason));
}

void addExample(QStringList &examples, QByteArrayView entry, const EngineList &text)
{
    if (examples.size() < ImportPreview::ShownExamples)
        examples.append(text.decode(entry));
}

// Memory follows the distinct entries, not all of them: an entry is looked at where it stands
// in the text, and only the distinct ones are remembered, as views of that text.
void countEntries(ImportPreview &preview)
{
    QSet<QByteArrayView> seen;
    QSet<QByteArrayView> repeated;
    EngineList::forEachEntry(preview.bytes, [&](QByteArrayView entry, const EngineList &text) {
        ++preview.entries;
        if (WebAddress::isWebAddress(entry)) {
            ++preview.webAddresses;
        } else {
            ++preview.otherEntryCount;
            addExample(preview.otherEntries, entry, text);
        }
        if (seen.contains(entry)) {
            ++preview.repeatedEntries;
            if (!repeated.contains(entry)) {
                repeated.insert(entry);
                ++preview.duplicateCount;
                addExample(preview.duplicates, entry, text);
            }
        } else {
            seen.insert(entry);
        }
    });
}

} // namespace

namespace DatabaseImport {

Result<ImportPreview> preview(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return refused(file, QStringLiteral("there is no such file"));
    // Checked before opening: opening a pipe would wait for a writer.
    if (info.isDir())
        return refused(file, QStringLiteral("it is a folder"));
    if (!info.isFile())
        return refused(file, QStringLiteral("it is not a regular file"));
    if (info.size() > MaximumDatabaseBytes)
        return refused(file, QStringLiteral("it is larger than %1 MiB").arg(MaximumDatabaseBytes / (1024 * 1024)));
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return refused(file, input.errorString());
    ImportPreview preview;
    preview.file = file;
    // One byte more than allowed tells a file that grew since it was looked at.
    preview.bytes = input.read(MaximumDatabaseBytes + 1);
    if (input.error() != QFile::NoError)
        return refused(file, input.errorString());
    if (preview.bytes.size() > MaximumDatabaseBytes)
        return refused(file, QStringLiteral("it is larger than %1 MiB").arg(MaximumDatabaseBytes / (1024 * 1024)));
    if (preview.bytes.isEmpty())
        return refused(file, QStringLiteral("it is empty"));
    countEntries(preview);
    if (preview.webAddresses == 0)
        return refused(file, QStringLiteral("it holds no web address (http:// or https://)"));
    preview.sha256 = Sha256Hex(preview.bytes);
    return preview;
}

} // namespace DatabaseImport
