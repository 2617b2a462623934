/*
 * Covers the text file that holds one SiteDetails record: a field per line, sixteen lines in fixed
 * order, each ended by CR LF. SaveSubmissionFile() returns an optional error, LoadSubmissionFile()
 * returns the lines with an optional error, and setFromFileLines() and fileLines() turn lines into
 * a record and back. Several tests compare raw bytes as well as loaded lines, because matching
 * mistakes in writing and reading would cancel out in a round trip.
 */
#include "core/site/SubmissionFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class SubmissionFile : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Writes the bytes to a file in the temporary folder and returns its path. The file is closed
    // when the function returns, so the loader sees all of it. A call with the same name replaces
    // the file, which lets a table test reuse the default name.
    QString written(const QByteArray &bytes, const QString &name = QStringLiteral("made-elsewhere.vlf"))
    {
        QFile file(path(name));
        // EXPECT and not ASSERT, which can stand only in functions that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QTemporaryDir m_folder;
};

QStringList sixteen(const QString &text)
{
    return QStringList(16, text);
}

// Sets the fields by position; sixteen lines set them all.
SiteDetails record(const QStringList &fileLines)
{
    SiteDetails details;
    details.setFromFileLines(fileLines);
    return details;
}

} // namespace

TEST_F(SubmissionFile, FieldsStandInTheirFixedLineOrder)
{
    SiteDetails details;
    // The line order, written out by member pointer. Each text is different, so two swapped fields
    // show up, and the two checks below test writing and reading the order apart.
    const std::pair<QString SiteDetails::*, const char *> named[] = {
        {&SiteDetails::title, "title"},
        {&SiteDetails::url, "url"},
        {&SiteDetails::email, "email"},
        {&SiteDetails::category, "category"},
        {&SiteDetails::description, "description"},
        {&SiteDetails::firstName, "first"},
        {&SiteDetails::lastName, "last"},
        {&SiteDetails::address, "address"},
        {&SiteDetails::address2, "address2"},
        {&SiteDetails::city, "city"},
        {&SiteDetails::country, "country"},
        {&SiteDetails::zip, "zip"},
        {&SiteDetails::state, "state"},
        {&SiteDetails::phone, "phone"},
        {&SiteDetails::fax, "fax"},
        {&SiteDetails::keywords, "keywords"},
    };
    QStringList expected;
    for (const auto &[field, text] : named) {
        details.*field = QLatin1String(text);
        expected.append(QLatin1String(text));
    }
    EXPECT_EQ(details.fileLines(), expected);
    EXPECT_EQ(record(expected), details);
}

TEST_F(SubmissionFile, AllFieldsEmptyGiveSixteenLineEndsInThirtyTwoBytes)
{
    ASSERT_FALSE(SaveSubmissionFile(path("empty.vlf"), record(sixteen(QString()))));

    // Sixteen times two bytes make 32. Empty fields keep their line, since the position of a line
    // says which field it is.
    EXPECT_EQ(bytesOf(path("empty.vlf")), QByteArray("\r\n").repeated(16));
    EXPECT_EQ(LoadSubmissionFile(path("empty.vlf")).lines, sixteen(QString()));
}

TEST_F(SubmissionFile, TextsAreWrittenByteForByteAndReadBackUnchanged)
{
    const QStringList fields = {
        "My \"Best\" Site, Ever",
        "http://127.0.0.1/a,b?c=\"d\"",
        " me@example.test ",
        "Hobbies & Crafts",
        "  leading blanks",
        "trailing blanks   ",
        "O'Brien",
        "",
        "\t",
        "a,,b",
        "ZIMBABWE",
        "  12345  ",
        "Bavaria",
        "\"+49\"",
        "'",
        "one, two, three",
    };
    ASSERT_FALSE(SaveSubmissionFile(path("record.vlf"), record(fields)));

    EXPECT_EQ(bytesOf(path("record.vlf")), (fields.join("\r\n") + "\r\n").toLatin1());
    const SubmissionFileLines read = LoadSubmissionFile(path("record.vlf"));
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.lines, fields);
}

TEST_F(SubmissionFile, ALineBreakInsideAFieldIsWrittenAsOneSpace)
{
    QStringList fields = sixteen("x");
    // A CR LF pair becomes one space, not two, and a break at the end leaves a space as well. A CR
    // LF kept as it is would shift the fields after it by a line.
    fields[0] = "First line\r\nSecond line";
    fields[4] = "cr\ronly";
    fields[15] = "lf\nonly\r\n";
    ASSERT_FALSE(SaveSubmissionFile(path("breaks.vlf"), record(fields)));

    const QByteArray bytes = bytesOf(path("breaks.vlf"));
    EXPECT_EQ(bytes.count("\r\n"), 16);
    EXPECT_EQ(bytes.count('\r'), 16);
    EXPECT_EQ(bytes.count('\n'), 16);
    const QStringList lines = LoadSubmissionFile(path("breaks.vlf")).lines;
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], "First line Second line");
    EXPECT_EQ(lines[4], "cr only");
    EXPECT_EQ(lines[15], "lf only ");
    EXPECT_EQ(lines[1], "x");
}

TEST_F(SubmissionFile, KeepsWindows1252WhereItFitsAndEveryCharacterOtherwise)
{
    QStringList latin = sixteen("x");
    latin[0] = QStringLiteral(u"Café €");
    ASSERT_FALSE(SaveSubmissionFile(path("latin.vlf"), record(latin)));
    // The euro sign takes one byte, 0x80, in Windows-1252. The byte 0xE9 followed by a blank is
    // not valid UTF-8, so these bytes cannot be mistaken for it on loading.
    EXPECT_EQ(bytesOf(path("latin.vlf")), "Caf\xE9 \x80\r\n" + QByteArray("x\r\n").repeated(15));
    EXPECT_EQ(LoadSubmissionFile(path("latin.vlf")).lines, latin);

    QStringList wide = latin;
    // One field that does not fit changes the encoding of the whole file: the é of the first
    // field, 0xE9 above, is now 0xC3 0xA9. The file starts directly with the text, without a byte
    // order mark.
    wide[15] = QStringLiteral(u"Łódź, 日本, 🚲");
    ASSERT_FALSE(SaveSubmissionFile(path("wide.vlf"), record(wide)));
    EXPECT_TRUE(bytesOf(path("wide.vlf")).startsWith("Caf\xC3\xA9 \xE2\x82\xAC\r\n"));
    EXPECT_EQ(LoadSubmissionFile(path("wide.vlf")).lines, wide);
}

TEST_F(SubmissionFile, ReadsLinesByTheReadingRules)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    // A CR ends a line and takes an LF right after it along; an LF elsewhere is text. So a, CR,
    // CR, LF, b gives a, an empty line and b. An end after the last line adds no further line, and
    // an empty file has none.
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"cr alone", "a\rb\rc\r", {"a", "b", "c"}},
        {"mixed", "a\r\nb\rc\r\n", {"a", "b", "c"}},
        {"lf alone is a character", "a\nb\nc\n", {"a\nb\nc\n"}},
        {"cr cr lf", "a\r\r\nb", {"a", "", "b"}},
        {"lf cr", "a\n\rb", {"a\n", "b"}},
        {"last line without end", "a\r\nlast", {"a", "last"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"empty file", "", {}},
        {"windows-1252", "\xE9t\xE9\r\n\x80 9\r\n", {QStringLiteral(u"été"), QStringLiteral(u"€ 9")}},
        {"utf-8", "\xC3\xA9t\xC3\xA9\r\n", {QStringLiteral(u"été")}},
    };
    for (const Case &c : cases) {
        const SubmissionFileLines read = LoadSubmissionFile(written(c.bytes));
        EXPECT_FALSE(read.error) << c.name;
        EXPECT_EQ(read.lines, c.lines) << c.name;
    }
}

TEST_F(SubmissionFile, OnlyTheFirstSixteenLinesCount)
{
    // The é in each line shows which encoding was chosen. The tail passes its size, 13, because it
    // holds a zero byte that would otherwise end it.
    QByteArray bytes;
    QStringList first;
    for (int line = 1; line <= 16; ++line) {
        bytes += "line \xC3\xA9 " + QByteArray::number(line) + "\r\n";
        first.append(QStringLiteral(u"line é %1").arg(line));
    }
    // What follows the sixteenth line is neither kept nor allowed to change how the
    // lines before it read: invalid UTF-8 there does not turn them into Windows-1252.
    const SubmissionFileLines read = LoadSubmissionFile(written(bytes + QByteArray("17\r\n\xFF\xFE\0junk\r\n", 13)));

    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.lines, first);
}

TEST_F(SubmissionFile, BinaryAndHugeInputReadsWithoutTrouble)
{
    QByteArray junk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(5);
    for (char &byte : junk)
        byte = static_cast<char>(random.bounded(256));
    const SubmissionFileLines binary = LoadSubmissionFile(written(junk, "junk.bin"));
    EXPECT_FALSE(binary.error);
    EXPECT_EQ(binary.lines.size(), 16);

    // Without line ends, reading stops once the line holds more than all fields can take.
    const SubmissionFileLines oneLine = LoadSubmissionFile(written(QByteArray(8 << 20, '\0'), "zeros.bin"));
    EXPECT_FALSE(oneLine.error);
    ASSERT_EQ(oneLine.lines.size(), 1);
    // Sixteen fields of 32767 characters make 524272. Reading must go at least that far but stop
    // below 2097152 of the 8388608 bytes.
    EXPECT_GE(oneLine.lines[0].size(), 16 * 32767);
    EXPECT_LT(oneLine.lines[0].size(), 2 << 20);
    EXPECT_EQ(oneLine.lines[0], QString(oneLine.lines[0].size(), QChar(0)));
}

TEST_F(SubmissionFile, AFileThatCannotBeReadIsReportedWithItsName)
{
    QDir(m_folder.path()).mkdir("folder.vlf");
    // Nobody writes to the pipe: opening it like a file would wait for ever.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.vlf")).constData(), 0600), 0);
    for (const QString &name :
         {QStringLiteral("missing.vlf"), QStringLiteral("folder.vlf"), QStringLiteral("pipe.vlf")}) {
        const SubmissionFileLines read = LoadSubmissionFile(path(name));
        ASSERT_TRUE(read.error) << name.toStdString();
        EXPECT_TRUE(read.error->contains(QDir::toNativeSeparators(path(name)))) << read.error->toStdString();
        EXPECT_TRUE(read.lines.isEmpty());
    }
}

TEST_F(SubmissionFile, LinesSetTheFieldsInOrderAndAShortFileEmptiesTheFieldAfterIt)
{
    // With 3 lines, fields 0 to 2 become 1, 2 and 3, field 3 is emptied and the rest keep their
    // text. With 0 lines the first field is emptied; with 16 there is none left to empty.
    for (const qsizetype lineCount : {0, 3, 15, 16}) {
        SiteDetails before;
        before.setFromFileLines(sixteen(QStringLiteral("kept")));
        QStringList lines;
        for (qsizetype i = 0; i < lineCount; ++i)
            lines.append(QString::number(i + 1));
        SiteDetails after = before;
        after.setFromFileLines(lines);
        const QStringList fields = after.fileLines();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QString expected = i < lineCount ? QString::number(i + 1) : i == lineCount ? QString() : "kept";
            EXPECT_EQ(fields[i], expected) << lineCount << " lines, field " << i;
        }
    }
}
