/*
 * Fills a history by running the command line program's submit command against the sandbox server,
 * then runs its history command and checks the table, CSV and JSON it prints. Faults set on the
 * server decide which pages are refused or fail, so they must be in place before the submit and
 * are cleared after it. Run numbers follow the order of the submits: the first makes run 1, the
 * next run 2. One helper cuts tables into rows and another parses CSV strictly, so that a slip in
 * the format fails the test instead of being tolerated.
 */
#include "CliFixture.h"

#include "core/history/TargetsCsv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <utility>

namespace {

class CliHistoryTest : public CliFixture
{
protected:
    // Two runs: the first over two pages with the second refusing, the second all accepted.
    void makeTwoRuns()
    {
        // Page 1 is accepted and page 2 answers 500, which gives run 1 the counts 2 pages, 1
        // accepted, 1 refused, 0 failed that the tests below rely on.
        writeDatabase({1, 2});
        server.setFault(pagePath(2), SandboxServer::Fault{.status = 500});
        SiteDetails first = goodDetails();
        // The comma and the quotes are there for the CSV tests: this address can only be written
        // as a quoted field with its quotes doubled.
        first.url = QStringLiteral("http://one.test/a,\"b\"");
        // ASSERT macros need a void function and leave only this one when they fail, not the test
        // that called it. One page not accepted is enough for exit code 1.
        ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(first)).exitCode, 1);
        server.clearFaults();
        SiteDetails second = goodDetails();
        second.url = QStringLiteral("http://two.test/");
        ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(second)).exitCode, 0);
    }

    static QList<QByteArray> lines(const QByteArray &text)
    {
        // A text of "a\nb\n" splits into "a", "b" and an empty piece after the last line break,
        // which is dropped. Empty output therefore gives an empty list, and a last line without
        // its line break is reported.
        QList<QByteArray> result = text.split('\n');
        EXPECT_TRUE(result.last().isEmpty()) << "the last line ends too";
        result.removeLast();
        return result;
    }

    // Reads RFC 4180 strictly: records end in CR LF, a quoted field may hold anything and
    // doubles its quotes, an unquoted one holds no quote, comma or line break.
    static QList<QStringList> csvRecords(const QByteArray &bytes)
    {
        const QString text = QString::fromUtf8(bytes);
        QList<QStringList> records;
        QStringList record;
        QString field;
        qsizetype i = 0;
        // One turn of the loop reads one field and the separator after it. For the bytes a,"b""c"
        // and CR LF, the first turn takes a and the comma, the second takes b"c and closes the
        // record.
        while (i < text.size()) {
            if (text[i] == '"') {
                // The loop has no end condition of its own: it leaves at the closing quote, or
                // gives up with a failure when the text runs out first.
                for (++i;; ++i) {
                    if (i >= text.size()) {
                        ADD_FAILURE() << "unterminated quoted field";
                        return records;
                    }
                    if (text[i] == '"') {
                        // A quote followed by another stands for one quote in the field. The extra
                        // step here and the loop's own step together pass both characters.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        // Steps over the closing quote, so that the check below finds a comma or
                        // the end of the record next.
                        ++i;
                        break;
                    }
                    field += text[i];
                }
            } else {
                // An empty field runs this loop zero times and is still appended below, so ",,"
                // keeps its columns in place.
                while (i < text.size() && text[i] != ',' && text[i] != '\r') {
                    EXPECT_NE(text[i], '"');
                    EXPECT_NE(text[i], '\n');
                    field += text[i++];
                }
            }
            record.append(std::exchange(field, QString()));
            if (i < text.size() && text[i] == ',') {
                // After a comma the record stays open. If CR LF comes next, the following turn
                // adds an empty last field before it closes the record.
                ++i;
                continue;
            }
            // At the end of the text mid returns fewer than two characters, so a missing line end
            // fails here without reading out of range. The index moves on by two even then, which
            // keeps the loop from standing still.
            EXPECT_TRUE(text.mid(i, 2) == "\r\n") << "records end in CR LF at " << i;
            i += 2;
            records.append(std::exchange(record, QStringList()));
        }
        return records;
    }
};

// The tables are for people: local time to the minute, a resubmission names the run it came
// from, a page's result in words, and nothing wider than 100 columns unless --wide asks; CSV and
// JSON keep the stored values.
TEST_F(CliHistoryTest, TablesAreReadableAndFitOneHundredColumns)
{
    writeDatabase({1, 2});
    // With 503 the table has a status to put into words, checked below as "refused 503 Service
    // Unavailable".
    server.setFault(pagePath(2), SandboxServer::Fault{.status = 503});
    SiteDetails details = goodDetails();
    // The address has 114 characters, 54 before the padding and 60 in it, so it alone is wider
    // than the 100 columns and has to be shortened.
    details.url = QStringLiteral("http://www.a-rather-long-host-name-for-a-site.example/")
                  + QString(60, QLatin1Char('p'));
    ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(details)).exitCode, 1);
    server.clearFaults();
    // With the fault cleared, sending run 1's unaccepted page again succeeds and becomes run 2,
    // whose "Of" column must name run 1.
    ASSERT_EQ(CliProcess::run({"submit", "--not-accepted-from", "1"}).exitCode, 0);

    const QList<QByteArray> runs = lines(CliProcess::run({"history"}).out);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_TRUE(runs[0].startsWith("Run  Started           Kind          Of  Outcome")) << runs[0].toStdString();
    // The blank required right after the minutes is what rules out a time with seconds.
    static const QRegularExpression localTime(QStringLiteral(" \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d "));
    EXPECT_TRUE(localTime.match(QString::fromUtf8(runs[1])).hasMatch()) << runs[1].toStdString();
    EXPECT_TRUE(runs[1].contains("not accepted   1  completed")) << runs[1].toStdString();
    // Widths are counted after decoding: the ellipsis is one character but three bytes in UTF-8,
    // so counting bytes would make a shortened row look too wide.
    for (const QByteArray &row : runs)
        EXPECT_LE(QString::fromUtf8(row).size(), 100) << row.toStdString();
    // The address keeps its start and its end.
    EXPECT_TRUE(runs[1].contains(" http:/")) << runs[1].toStdString();
    EXPECT_TRUE(runs[1].contains("\u2026")) << runs[1].toStdString();
    EXPECT_TRUE(runs[1].endsWith("pppp")) << runs[1].toStdString();

    const QList<QByteArray> wide = lines(CliProcess::run({"history", "--wide", "--utc"}).out);
    ASSERT_EQ(wide.size(), 3);
    EXPECT_TRUE(wide[1].contains(details.url.toUtf8())) << wide[1].toStdString();
    static const QRegularExpression utcTime(QStringLiteral(" \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ "));
    EXPECT_TRUE(utcTime.match(QString::fromUtf8(wide[1])).hasMatch()) << wide[1].toStdString();

    const QList<QByteArray> pages = lines(CliProcess::run({"history", "1"}).out);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].startsWith("Position  Total ms  Address")) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].endsWith("accepted")) << pages[1].toStdString();
    EXPECT_TRUE(pages[2].endsWith("refused 503 Service Unavailable")) << pages[2].toStdString();
    // The same page as JSON: status and verdict are separate values, and the time stays in UTC
    // where the table turns it into local time.
    const QList<QJsonObject> stored = jsonLines(CliProcess::run({"history", "1", "--format", "json"}).out);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].value("http_status").toInt(), 503);
    EXPECT_EQ(stored[1].value("verdict").toString(), "refused");
    EXPECT_TRUE(stored[1].value("started_at").toString().endsWith("Z"));
}

TEST_F(CliHistoryTest, TableListsRunsNewestFirstInAlignedColumns)
{
    // Run 2 is the newer one, so it is expected in the row right under the headings.
    makeTwoRuns();
    const auto result = CliProcess::run({"history"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QList<QByteArray> rows = lines(result.out);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith("Run  Started")) << rows[0].toStdString();
    // The row is trimmed first because the number may be padded on the left to line up under its
    // heading.
    EXPECT_TRUE(rows[1].trimmed().startsWith("2 ")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].trimmed().startsWith("1 ")) << rows[2].toStdString();
    // Columns line up: every heading starts where its cells do.
    const qsizetype addressColumn = rows[0].indexOf("Address");
    EXPECT_EQ(rows[1].indexOf("http://two.test/"), addressColumn);
    EXPECT_EQ(rows[2].indexOf("http://one.test/"), addressColumn);
    EXPECT_TRUE(rows[1].contains("completed"));
    EXPECT_TRUE(result.err.isEmpty());
}

TEST_F(CliHistoryTest, CsvIsRfc4180WithAHeaderLine)
{
    makeTwoRuns();
    const auto result = CliProcess::run({"history", "--format", "csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // A comma or a quote puts the field in quotes, and a quote inside is doubled.
    EXPECT_TRUE(result.out.contains(",\"http://one.test/a,\"\"b\"\"\",")) << result.out.toStdString();
    // Once the raw bytes have shown the quoting, the rest is checked on parsed fields, where the
    // address is back to its plain form.
    const QList<QStringList> rows = csvRecords(result.out);
    ASSERT_EQ(rows.size(), 3);
    // The runs table's columns in its order.
    EXPECT_EQ(rows[0].mid(0, 9), (QStringList{"id", "started_at", "ended_at", "outcome", "front_end", "kind",
                                              "parent_run", "title", "url"}));
    // Columns 9 to 12 are left out of the comparison; the page counts start at index 13.
    EXPECT_EQ(rows[0].mid(13, 4), (QStringList{"pages", "accepted", "refused", "failed"}));
    EXPECT_EQ(rows[1].value(0), "2");
    // The two times and the title are compared with themselves, which leaves them open while the
    // fields around them are fixed. The empty field is the parent run, since run 1 is no
    // resubmission.
    EXPECT_EQ(rows[2].mid(0, 9), (QStringList{"1", rows[2].value(1), rows[2].value(2), "completed", "command line",
                                              "all", "", rows[2].value(7), "http://one.test/a,\"b\""}));
    EXPECT_EQ(rows[2].mid(13, 4), (QStringList{"2", "1", "1", "0"}));
    for (const QStringList &row : rows)
        EXPECT_EQ(row.size(), rows[0].size());

    const auto targets = CliProcess::run({"history", "1", "--format", "csv"});
    ASSERT_EQ(targets.exitCode, 0);
    // The answers' excerpts hold line breaks of their own, inside quotes.
    const QList<QStringList> targetRows = csvRecords(targets.out);
    // A header and two pages. Counting line breaks would give more, because the excerpts contain
    // some; only the parser sees where a record ends.
    ASSERT_EQ(targetRows.size(), 3);
    // The History window's export order: the targets table's columns, the verdict after the state.
    EXPECT_EQ(targetRows[0].mid(0, 6),
              (QStringList{"position", "address", "state", "verdict", "http_status", "error"}));
    // Both pages carry the same state, 12, so it is the verdict and the HTTP status that tell the
    // accepted page from the refused one.
    EXPECT_EQ(targetRows[1].mid(0, 5), (QStringList{"1", pageAddress(1), "12", "accepted", "200"}));
    EXPECT_EQ(targetRows[2].mid(0, 5), (QStringList{"2", pageAddress(2), "12", "refused", "500"}));
    // The column is looked up by its heading. If it were absent, indexOf would give -1, value
    // would return an empty string and the check below would fail.
    const QString excerpt = targetRows[1].value(targetRows[0].indexOf("answer_excerpt"));
    EXPECT_TRUE(excerpt.contains("Thank you")) << excerpt.toStdString();
}

// One export, two ways in: the History window's "Export CSV…" (which writes what TargetsCsv
// writes) and the command line give the same bytes, for pages that were accepted, refused and
// failed, with quoted excerpts and fractional times.
TEST_F(CliHistoryTest, CsvIsTheHistoryWindowsExportByteForByte)
{
    writeDatabase({1, 2, 3});
    // Each page gets its own outcome: page 1 is accepted, page 2 refused, and page 3 fails because
    // its connection is reset during the response.
    server.setFault(pagePath(2), SandboxServer::Fault{.status = 500});
    server.setFault(pagePath(3), SandboxServer::Fault{.resetMidResponse = true});
    ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails())).exitCode, 1);
    server.clearFaults();

    const QString exported = TestEnvironment::home() + QStringLiteral("/run.csv");
    ASSERT_EQ(TargetsCsv::exportRun(openHistory(), 1, exported), std::nullopt);
    QFile file(exported);
    // Opened without the Text flag, so that the CR LF line ends reach the comparison unchanged.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray window = file.readAll();

    const auto printed = CliProcess::run({"history", "1", "--format", "csv"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    EXPECT_EQ(printed.out, window);
    const QList<QStringList> rows = csvRecords(window);
    // A header and three pages; the fatal check protects the indexing below.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].value(3), "failed");
    EXPECT_FALSE(rows[3].value(5).isEmpty()) << "the failed page's error";
    // Times keep three decimals in both, whole milliseconds too.
    EXPECT_TRUE(rows[1].value(11).contains(QRegularExpression("^[0-9]+\\.[0-9]{3}$")))
        << rows[1].value(11).toStdString();

    // The filter must drop the accepted page's row and leave the header and the other rows exactly
    // as they were in the full export.
    const auto notAccepted = CliProcess::run({"history", "1", "--not-accepted", "--format", "csv"});
    ASSERT_EQ(notAccepted.exitCode, 0);
    EXPECT_EQ(csvRecords(notAccepted.out), (QList<QStringList>{rows[0], rows[2], rows[3]}));
}

TEST_F(CliHistoryTest, JsonLinesUseTheDatabasesColumnNames)
{
    makeTwoRuns();
    const auto result = CliProcess::run({"history", "--format", "json"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QList<QJsonObject> runs = jsonLines(result.out);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].value("id").toInt(), 2);
    EXPECT_EQ(runs[1].value("id").toInt(), 1);
    EXPECT_EQ(runs[1].value("outcome").toString(), "completed");
    EXPECT_EQ(runs[1].value("front_end").toString(), "command line");
    EXPECT_EQ(runs[1].value("kind").toString(), "all");
    EXPECT_EQ(runs[1].value("url").toString(), "http://one.test/a,\"b\"");
    EXPECT_EQ(runs[1].value("refused").toInt(), 1);
    EXPECT_EQ(runs[1].value("search_engines_status").toInt(), 200);
    // isNull is false for a key that does not exist, so this also shows that parent_run is written
    // out as null rather than omitted.
    EXPECT_TRUE(runs[1].value("parent_run").isNull());

    const auto notAccepted = CliProcess::run({"history", "1", "--not-accepted", "--format", "json"});
    ASSERT_EQ(notAccepted.exitCode, 0);
    const QList<QJsonObject> targets = jsonLines(notAccepted.out);
    // Of run 1's two pages only the refused one passes the filter.
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].value("position").toInt(), 2);
    EXPECT_EQ(targets[0].value("address").toString(), pageAddress(2));
    EXPECT_EQ(targets[0].value("http_status").toInt(), 500);
    EXPECT_EQ(targets[0].value("verdict").toString(), "refused");
}

TEST_F(CliHistoryTest, TargetsTableShowsEveryPage)
{
    makeTwoRuns();
    const auto result = CliProcess::run({"history", "1"});
    ASSERT_EQ(result.exitCode, 0);
    const QList<QByteArray> rows = lines(result.out);
    ASSERT_EQ(rows.size(), 3);
    // Pages come in the order of their positions, so row 1 is the accepted page and row 2 the
    // refused one.
    EXPECT_TRUE(rows[1].contains("accepted") && rows[1].contains(pageAddress(1).toUtf8())) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].contains("refused") && rows[2].contains(pageAddress(2).toUtf8())) << rows[2].toStdString();
    for (const QByteArray &row : rows)
        EXPECT_FALSE(row.endsWith(' ')) << "no trailing blanks: " << row.toStdString();
}

TEST_F(CliHistoryTest, EmptyHistoryAndUnknownRun)
{
    // Nothing has been submitted in this test. An empty history is no error: the exit code is 0
    // and the header line still comes.
    const auto empty = CliProcess::run({"history", "--format", "csv"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.startsWith("id,started_at,")) << "a header line and nothing else";
    EXPECT_EQ(empty.out.count('\n'), 1);

    // An unknown run ends with code 2 and a message on standard error only, so a script reading
    // standard output gets nothing to misread.
    const auto unknown = CliProcess::run({"history", "7"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_EQ(unknown.err, "velocast-cli history: there is no run 7 in the history\n");
}

} // namespace
