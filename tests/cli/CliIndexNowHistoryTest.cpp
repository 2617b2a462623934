/*
 * Announces addresses with "indexnow submit" and checks how "indexnow history" lists the
 * announcements, and the addresses of one, as table, CSV and JSON. The sandbox server plays the
 * IndexNow services, and a fault on one path makes that service refuse. Each test submits first
 * and then reads back, so announcement 1 is the test's first submit. An announcement's detail has
 * one entry for each pair of address and service, which is where the expected row counts come
 * from. The last test runs the list at a terminal of a given width.
 */
#include "CliIndexNowFixture.h"
#include "TerminalRun.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

// "indexnow history": the announcements the ledger holds, and the addresses of one.
class CliIndexNowHistoryTest : public CliIndexNowFixture
{
protected:
    // Two addresses to two services, the second of which refuses the key.
    void announceToATakingAndARefusingService()
    {
        // The fault has no limit on how often it applies, and it sits on the second service's path
        // alone. One refusing service is enough for exit code 1, though the other accepted both
        // addresses.
        server.setFault("/indexnow/refusing", {.status = 403});
        const auto result = CliProcess::run({"indexnow", "submit", address("/a"), address("/b"), "--endpoint",
                                             address("/indexnow"), "--endpoint", address("/indexnow/refusing")});
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 1) << result.err.toStdString();
    }

    // Skipping empty parts drops the piece after the last line break; a blank line inside the
    // output would go unnoticed too.
    static QStringList lines(const QByteArray &out) { return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts); }
};

TEST_F(CliIndexNowHistoryTest, ListsTheAnnouncementsNewestFirstInEachFormat)
{
    announceToATakingAndARefusingService();
    // This one goes to the service in the stored settings and becomes announcement 2, so it has to
    // be listed above the first.
    ASSERT_EQ(CliProcess::run({"indexnow", "submit", address("/c")}).exitCode, 0);

    const auto table = CliProcess::run({"indexnow", "history"});
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    const QStringList rows = lines(table.out);
    ASSERT_EQ(rows.size(), 3) << table.out.toStdString();
    EXPECT_TRUE(
        rows[0].startsWith("ID  Started           Channel   Outcome    From          Source     Addresses  Skipped"))
        << rows[0].toStdString();
    // The number is padded on the left to the width of the "ID" heading.
    EXPECT_TRUE(rows[1].startsWith(" 2  ")) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].contains("  indexnow  completed  command line  addresses          1        0"))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(" 1  ")) << rows[2].toStdString();
    for (const QString &row : rows)
        EXPECT_LE(row.size(), 100);

    const auto csv = CliProcess::run({"indexnow", "history", "--format", "csv"});
    // Splitting at CR LF is enough here, as no field in this list contains a line break.
    const QStringList csvRows = QString::fromUtf8(csv.out).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(csvRows.size(), 3);
    EXPECT_EQ(csvRows[0], "id,started_at,ended_at,outcome,front_end,source,run_id,source_name,key_location,addresses,"
                          "skipped,channel");
    EXPECT_TRUE(csvRows[2].startsWith("1,")) << csvRows[2].toStdString();
    // The three empty fields between "addresses" and 2 are run_id, source_name and key_location.
    // The 2 counts the addresses themselves, not the four pairs of address and service.
    EXPECT_TRUE(csvRows[2].endsWith(",completed,command line,addresses,,,,2,0,indexnow")) << csvRows[2].toStdString();

    const QList<QJsonObject> json = jsonLines(CliProcess::run({"indexnow", "history", "--format", "json"}).out);
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(json[0].value("id").toInteger(), 2);
    EXPECT_EQ(json[1].value("addresses").toInteger(), 2);
    EXPECT_TRUE(json[1].value("run_id").isNull());
    // JSON has as many keys as CSV has columns, 12 here, so empty values must be present as null
    // and not left out.
    EXPECT_EQ(json[1].keys().size(), csvRows[0].split(',').size());
}

TEST_F(CliIndexNowHistoryTest, ListsTheAddressesOfOneAnnouncementAndThoseNotAccepted)
{
    announceToATakingAndARefusingService();
    const QString taking = address("/indexnow");
    const QString refusing = address("/indexnow/refusing");

    const auto table = CliProcess::run({"indexnow", "history", "1"});
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    const QStringList rows = lines(table.out);
    // A heading and two addresses for each of two services. The first service's rows come first,
    // so the last row is a refusal.
    ASSERT_EQ(rows.size(), 5) << table.out.toStdString();
    EXPECT_TRUE(rows[0].startsWith("Service")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains("  accepted  ")) << rows[1].toStdString();
    EXPECT_TRUE(rows[4].contains("  refused 403 Forbidden  ")) << rows[4].toStdString();

    const auto csv = CliProcess::run({"indexnow", "history", "1", "--not-accepted", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0);
    const QStringList csvRows = QString::fromUtf8(csv.out).split("\r\n", Qt::SkipEmptyParts);
    // Only the refusing service's two rows remain under the header; the same addresses were
    // accepted by the other one.
    ASSERT_EQ(csvRows.size(), 3) << csv.out.toStdString();
    EXPECT_EQ(csvRows[0], "endpoint,address,lastmod,state,http_status,attempts,answered_at");
    for (const QString &path : {QStringLiteral("/a"), QStringLiteral("/b")}) {
        const qsizetype row = path == "/a" ? 1 : 2;
        // The two commas in a row are the empty lastmod, since the addresses were given without
        // one. The 1 is the number of attempts, and the time that follows varies and is left open.
        EXPECT_TRUE(csvRows[row].startsWith(refusing + ',' + address(path.toStdString()) + ",,refused,403,1,"))
            << csvRows[row].toStdString();
    }

    const QList<QJsonObject> json = jsonLines(CliProcess::run({"indexnow", "history", "1", "--format", "json"}).out);
    ASSERT_EQ(json.size(), 4);
    EXPECT_EQ(json[0].value("endpoint").toString(), taking);
    EXPECT_EQ(json[0].value("state").toString(), "accepted");
    EXPECT_TRUE(json[0].value("lastmod").isNull());
    EXPECT_EQ(json[3].value("http_status").toInt(), 403);

    // There is only announcement 1, so 7 is unknown: code 2, a message on standard error and
    // nothing on standard output.
    const auto missing = CliProcess::run({"indexnow", "history", "7"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "velocast-cli indexnow history: there is no announcement 7 in the history\n");
    EXPECT_TRUE(missing.out.isEmpty());
}

// At a terminal of 80 columns the list still has a line per announcement: the file's name gives
// up its middle, then where it was started from and the kind of source are left out. A wide
// terminal shows everything whole.
TEST_F(CliIndexNowHistoryTest, TheListFitsTheTerminalItGoesTo)
{
    // The path must be too long for 80 columns and fit into 250, or the two cases below would not
    // differ.
    const QString file = TestEnvironment::home() + QStringLiteral("/addresses-to-announce-after-every-deploy.txt");
    TestEnvironment::writeFile(file, address("/a").toUtf8() + '\n');
    ASSERT_EQ(CliProcess::run({"indexnow", "submit", "--from-file", file}).exitCode, 0);

    const struct {
        unsigned short columns;
        bool whole;
    } widths[] = {{80, false}, {250, true}};
    for (const auto &width : widths) {
        SCOPED_TRACE(width.columns);
        // Standard output is the stream tied to the terminal, because the list's width follows
        // where the list goes.
        const auto [result, text] = runWithTerminal(width.columns, {"indexnow", "history"}, STDOUT_FILENO);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QStringList rows = lines(text);
        ASSERT_EQ(rows.size(), 2) << text.toStdString();
        // A terminal turns each line break into CR LF, so a carriage return is left at the row's
        // end. It takes up no column and is removed before measuring.
        for (const QString &row : rows)
            EXPECT_LE(QString(row).remove('\r').size(), width.columns) << row.toStdString();
        EXPECT_TRUE(rows[0].startsWith("ID  Started           Channel   Outcome")) << rows[0].toStdString();
        EXPECT_TRUE(rows[0].contains("Addresses  Skipped  Named")) << rows[0].toStdString();
        // Comparing with the flag checks both cases in one line: the column must be there at 250
        // columns and must be gone at 80.
        EXPECT_EQ(rows[0].contains("From"), width.whole) << rows[0].toStdString();
        EXPECT_EQ(rows[1].contains("command line  file"), width.whole) << rows[1].toStdString();
        EXPECT_EQ(rows[1].contains(file), width.whole) << rows[1].toStdString();
        // Holds at both widths, since shortening takes from the middle of the name and keeps its
        // end.
        EXPECT_TRUE(QString(rows[1]).remove('\r').endsWith("y.txt")) << rows[1].toStdString();
    }
}

} // namespace
