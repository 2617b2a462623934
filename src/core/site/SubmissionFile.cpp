#include "core/site/SubmissionFile.h"

#include "core/storage/SafeFile.h"
#include "core/text/CodePage.h"
#include "core/text/SingleLineText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qsizetype FieldCount = SiteDetails::FieldCount;
constexpr qint64 ReadChunk = qint64{64} * 1024;
// A field takes at most 32767 characters, all a line edit holds, of at most three bytes each
// in UTF-8: sixteen lines of that are all the fields can use. Junk without line ends is read
// no further, so its size costs neither time nor memory.
constexpr qsizetype LongestUsefulRead = FieldCount * (3 * 32767 + 2);

QString describe(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The bytes of the file up to the CR that ends its sixteenth line, or as far as a field could
// use. Reading stops there, so a huge or binary file costs no more than its first lines.
std::optional<QByteArray> readFirstLines(QFile &file)
{
    QByteArray bytes;
    qsizetype lineEnds = 0;
    for (;;) {
        const QByteArray chunk = file.read(ReadChunk);
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        if (chunk.isEmpty())
            return bytes;
        const qsizetype scanned = bytes.size();
        bytes.append(chunk);
        for (qsizetype cr = bytes.indexOf('\r', scanned); cr >= 0; cr = bytes.indexOf('\r', cr + 1)) {
            if (++lineEnds == FieldCount) {
                bytes.truncate(cr + 1);
                return bytes;
            }
        }
        if (bytes.size() >= LongestUsefulRead) {
            bytes.truncate(LongestUsefulRead);
            return bytes;
        }
    }
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\r'), start);
        if (end < 0) {
            lines.append(text.mid(start));
            break;
        }
        lines.append(text.mid(start, end - start));
        start = end + 1;
        if (start < text.size() && text[start] == QLatin1Char('\n'))
            ++start;
    }
    return lines;
}

} // namespace

Failure SaveSubmissionFile(const QString &path, const SiteDetails &details)
{
    QString text;
    // The fields never hold a line break, but one written here would shift every later
    // field of the file, so the last word on it belongs to the file.
    for (const QString &field : details.fileLines())
        text += singleLineText(field) + QLatin1String("\r\n");
    if (const Failure reason = SafeFile::write(path, CodePage::encode(text)))
        return QStringLiteral("Could not save the file %1: %2.").arg(describe(path), *reason);
    return std::nullopt;
}

SubmissionFileLines LoadSubmissionFile(const QString &path)
{
    const auto cannotOpen = [&path](const QString &reason) {
        return SubmissionFileLines{{}, QStringLiteral("Could not open the file %1: %2.").arg(describe(path), reason)};
    };
    // A device or a pipe could block the window or never end.
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return cannotOpen(QStringLiteral("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotOpen(file.errorString());
    const std::optional<QByteArray> bytes = readFirstLines(file);
    if (!bytes)
        return {{}, QStringLiteral("Could not read the file %1: %2.").arg(describe(path), file.errorString())};
    // The code page is judged on the lines that are used, so junk after them cannot change
    // how they read.
    return {splitLines(CodePage::decode(*bytes)), std::nullopt};
}
