#include "core/site/SubmissionFile.h"
#include "core/text/CodePage.h"

#include "FuzzSupport.h"

#include <QHashFunctions>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Any file opened as a submission file gives the lines that a plain reading of the line rules
// gives over its bytes up to the end of the sixteenth line, and the texts read back from it
// are saved as bytes that read back the same.

namespace {

constexpr qsizetype FieldCount = 16;
// The reader takes the file in pieces of this size.
constexpr qsizetype ReadChunk = 64 * 1024;

// The bytes up to and with the CR that ends the sixteenth line: only they are read.
QByteArray usedBytes(const QByteArray &bytes)
{
    qsizetype lineEnds = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && ++lineEnds == FieldCount)
            return bytes.left(i + 1);
    }
    return bytes;
}

QStringList referenceLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\r')) {
            line.append(text[i]);
            continue;
        }
        lines.append(line);
        line.clear();
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("site.vlf"));

    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // One input in eight, chosen by its hash, is moved behind a long first line so that its
    // middle meets the end of the first piece the reader takes.
    if (qHash(bytes) % 8 == 0)
        bytes.prepend(QByteArray(ReadChunk - bytes.size() / 2, 'x'));
    writeInputFile(path, bytes);

    const SubmissionFileLines read = LoadSubmissionFile(path);
    fuzzCheck(!read.error, "reading the submission file");
    const QString text = CodePage::decode(usedBytes(bytes));
    fuzzCheck(read.lines == referenceLines(text), "lines of the file");
    fuzzCheck(read.lines.size() <= FieldCount, "at most sixteen lines");

    // Saving writes each text followed by CR LF in the code page that encode chooses. A text
    // that begins with U+FEFF would read back without it, taken for a byte-order mark.
    const QString saved = read.lines.join(QStringLiteral("\r\n"));
    if (!saved.startsWith(QChar(0xFEFF)))
        fuzzCheck(CodePage::decode(CodePage::encode(saved)) == saved, "saved texts read back unchanged");
    return 0;
}
