/*
 * Checks the CSV text that TargetsCsv makes from targets and the file it exports for a run. The
 * small tests compare header and rows byte by byte; the large ones store thousands of targets
 * through RunLedger, export them through RunHistory and compare the file with the rows expected.
 * The last two make the export fail and check that it gives a reason and leaves the existing file
 * as it was.
 */
#include "support/HistoryFixture.h"

#include "core/history/RunHistory.h"
#include "core/history/RunLedger.h"
#include "core/history/TargetsCsv.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

class TargetsCsvTest : public HistoryFixture
{
};

TEST_F(TargetsCsvTest, HeaderNamesTheColumns)
{
    EXPECT_EQ(TargetsCsv::header(),
              "position,address,state,verdict,http_status,error,started_at,name_lookup_ms,connect_ms,tls_ms,"
              "first_byte_ms,total_ms,bytes_received,answer_excerpt,accepted_earlier_at\r\n");
}

TEST_F(TargetsCsvTest, QuotesOnlyWhatNeedsQuoting)
{
    struct Case {
        QString excerpt;
        QByteArray field;
    };
    // A comma, a quote or a line break puts the field in quotes, and a quote inside is doubled:
    // say "hi" becomes "say ""hi""". Letters outside ASCII need no quoting and are written as
    // UTF-8; an empty text stays an empty field.
    const Case cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QString(), ""},
        {QStringLiteral("a,b"), "\"a,b\""},
        {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QStringLiteral("two\r\nlines"), "\"two\r\nlines\""},
        {QStringLiteral("line\nfeed"), "\"line\nfeed\""},
        {QStringLiteral("caf\u00e9 \u65e5\u672c"), "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        {QStringLiteral("\"\u00e9,\""), "\"\"\"\xc3\xa9,\"\"\""},
    };
    for (const Case &tested : cases) {
        SCOPED_TRACE(tested.excerpt.toStdString());
        TargetRecord target = completed(7, 200);
        // An invalid time leaves its field empty, which keeps the expected line free of the clock.
        // The empty fields between the status and the excerpt are the error, the start, five
        // timings and the byte count.
        target.startedAt = QDateTime();
        target.answerExcerpt = tested.excerpt;
        EXPECT_EQ(TargetsCsv::rows({target}),
                  "7,http://ffa7.example/add.cgi,12,accepted,200,,,,,,,,," + tested.field + ",\r\n");
    }
}

TEST_F(TargetsCsvTest, ExportWritesEveryTargetOfTheRun)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto runId = ledger.beginRun(siteRun(12000));
    // A second run whose target has the same position and address as one of the first: if the
    // export took it in, the file would have one line too many.
    const auto otherRun = ledger.beginRun(siteRun(1));
    ASSERT_TRUE(runId && otherRun);
    QList<TargetRecord> targets;
    // More than one page of the export's reading.
    for (int position = 1; position <= 12000; ++position) {
        // Every third target fails, with a comma and quotes in its error, so quoting is also seen
        // in an exported file.
        TargetRecord target = position % 3 ? completed(position, 200)
                                           : failed(position, QStringLiteral("reset, \"hard\""));
        target.startedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
        target.totalMs = 1.5;
        targets.append(target);
    }
    ASSERT_EQ(ledger.appendTargets(*runId, targets), std::nullopt);
    ASSERT_EQ(ledger.appendTargets(*otherRun, {completed(1, 200)}), std::nullopt);

    const QString path = TestEnvironment::home() + QStringLiteral("/run.csv");
    ASSERT_EQ(TargetsCsv::exportRun(RunHistory(history), *runId, path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at line feeds works because no field in this run holds one. The carriage return of
    // each line end stays on the line, hence the \r in the expected texts.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // 12,000 rows, the header and the empty text after the last line end.
    ASSERT_EQ(lines.size(), 12002);
    EXPECT_EQ(lines.at(0) + '\n', TargetsCsv::header());
    EXPECT_EQ(lines.at(1), "1,http://ffa1.example/add.cgi,12,accepted,200,,2026-01-02T03:04:05.006Z,,,,,1.500,,,\r");
    EXPECT_EQ(
        lines.at(3),
        "3,http://ffa3.example/add.cgi,11,failed,,\"reset, \"\"hard\"\"\",2026-01-02T03:04:05.006Z,,,,,1.500,,,\r");
    EXPECT_TRUE(lines.at(12000).startsWith("12000,"));
}

// A run of several export pages, with excerpts: the file holds what all its rows make at once.
QList<TargetRecord> excerptTargets(qint64 count)
{
    QList<TargetRecord> targets;
    for (qint64 position = 1; position <= count; ++position) {
        TargetRecord target;
        target.position = position;
        target.address = QStringLiteral("http://ffa%1.example/add.cgi").arg(position);
        target.state = position % 5 ? 12 : 11;
        target.httpStatus = position % 5 ? std::optional<int>(200) : std::nullopt;
        // The remainder keeps the milliseconds within 0 to 999; beyond that QTime would be
        // invalid.
        target.startedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, int(position % 1000)), Qt::UTC);
        // Sevenths mostly have no exact decimal form, so the rounding must come out the same in
        // the export and in the rows made at once.
        target.totalMs = double(position) / 7;
        target.answerExcerpt = QStringLiteral("<p>Thanks, \"%1\",\r\nsee you</p>").arg(position);
        targets.append(target);
    }
    return targets;
}

TEST_F(TargetsCsvTest, AnExportOfManyPagesIsTheRowsOfTheWholeRun)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto runId = ledger.beginRun(siteRun(25000));
    ASSERT_TRUE(runId);
    ASSERT_EQ(ledger.appendTargets(*runId, excerptTargets(25000)), std::nullopt);

    const RunHistory reader(history);
    // The limit lies well above 25000, so this one read returns the whole run. The size check
    // after it matters: a shortened list would be a wrong measure for the export.
    const auto all = reader.targets(*runId, {0, 100000, false});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 25000);
    const QString path = TestEnvironment::home() + QStringLiteral("/run.csv");
    ASSERT_EQ(TargetsCsv::exportRun(reader, *runId, path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the header stands once and no row is lost, doubled or out of
    // order where two pages of the export meet.
    EXPECT_EQ(file.readAll(), TargetsCsv::header() + TargetsCsv::rows(*all));
}

// The disk fills up half-way through a large export: the earlier export stays whole, and no
// part of the new one is left beside it.
TEST_F(TargetsCsvTest, AnExportThatFillsTheDiskLeavesTheEarlierFileWhole)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto runId = ledger.beginRun(siteRun(25000));
    ASSERT_TRUE(runId);
    ASSERT_EQ(ledger.appendTargets(*runId, excerptTargets(25000)), std::nullopt);

    // A folder used for nothing else, so the listing at the end shows just what the export left
    // there.
    const QString folder = TestEnvironment::home() + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/run.csv");
    TestEnvironment::writeFile(path, "the earlier export");
    // Declared outside the block so that the result outlives the size limit, which ends with the
    // block. The targets were stored before it began, so it meets the export and not the ledger's
    // writes.
    Failure refused;
    {
        // Room for the first page of rows (about 1.1 MB) but not for the whole run.
        const FileSizeLimit full(1536 * 1024);
        refused = TargetsCsv::exportRun(RunHistory(history), *runId, path);
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the earlier export");
    // Hidden files are listed too, since a temporary file may have a name that begins with a dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.csv")});
}

TEST_F(TargetsCsvTest, AnExportThatCannotBeWrittenSaysWhyAndLeavesTheOldFile)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto runId = ledger.beginRun(siteRun(1));
    ASSERT_TRUE(runId);
    ASSERT_EQ(ledger.appendTargets(*runId, {completed(1, 200)}), std::nullopt);
    // A path under a file, not a folder: fails for root too.
    const QString blocker = TestEnvironment::home() + QStringLiteral("/not-a-folder");
    TestEnvironment::writeFile(blocker, "keep me");
    // The parent of this path is a plain file, so the target cannot be created there whatever
    // rights the user has. The error must have a text, and the blocking file must keep its
    // content.
    const auto refused = TargetsCsv::exportRun(RunHistory(history), *runId, blocker + QStringLiteral("/run.csv"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->isEmpty());
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

} // namespace
