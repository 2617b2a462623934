/*
 * Runs the built velocast-cli as a child process and judges it from outside: by its exit status,
 * its two output streams and the requests that reach the fixture's sandbox server. A test sets up
 * lot.vl and the server's faults, runs the program with arguments made from good or spoiled
 * details, and compares. The statuses seen here are 0 for full success, 1 when a page was not
 * accepted, 2 when the arguments or details are refused, and 3 when the database cannot be used.
 * The files and faults have to be in place before the child starts.
 */
#include "CliFixture.h"
#include "core/base/ApplicationInfo.h"
#include "core/site/SiteValidation.h"
#include "core/storage/DatabaseSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

class CliCommandLineTest : public CliFixture
{
};

TEST_F(CliCommandLineTest, VersionIsTheBuildsOnStandardOutput)
{
    const auto result = CliProcess::run({"--version"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("velocast-cli %1.%2.%3\n")
                              .arg(ApplicationInfo::versionMajor())
                              .arg(ApplicationInfo::versionMinor())
                              .arg(ApplicationInfo::versionRevision())
                              .toUtf8());
    EXPECT_TRUE(result.err.isEmpty());
}

// Every way of asking wrongly sends nothing (the words of the error are CliHelpTest's).
TEST_F(CliCommandLineTest, UsageErrorsSendNothing)
{
    // With a database and good details in place, the arguments are the only thing left to refuse;
    // without the database, status 3 could come instead.
    writeDatabase({1});
    const QStringList details = detailOptions(goodDetails());
    for (const QStringList &arguments : {QStringList{"submit", "--frobnicate"} + details,
                                         QStringList{"submit", "--not-accepted-from", "1", "--resume", "1"} + details,
                                         QStringList{"submit", "a.vlf", "b.vlf"} + details}) {
        const auto result = CliProcess::run(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
    }
    // This counts requests of every kind, not only the submissions, and one check covers all three
    // runs because the count has to stay at zero throughout.
    EXPECT_EQ(server.requestCount(), 0u);
}

// The exit status a script sees for each way a submit can end.
TEST_F(CliCommandLineTest, SubmitExitStatusTellsHowTheRunEnded)
{
    // The preparation is a function because the cases share one lot.vl: run early, each would
    // overwrite the one before. ffaRequests is what the case adds, not the running total.
    struct Case {
        const char *name;
        std::function<void()> prepare;
        std::function<QStringList()> arguments;
        int exitCode;
        std::size_t ffaRequests;
    };
    const auto allGood = [] { return QStringList{"submit"} + detailOptions(goodDetails()); };
    const std::vector<Case> cases{
        {"every page accepted",
         [this] {
             writeDatabase({1, 2});
         },
         allGood, 0, 2},
        {"a page refused",
         [this] {
             writeDatabase({1, 2});
             server.setFault(pagePath(2), SandboxServer::Fault{.status = 500});
         },
         allGood, 1, 2},
        {"a page failed",
         [this] {
             // Nothing listens at the second address, so that page fails without reaching the
             // server: two pages, one request.
             TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                                        pageAddress(1).toUtf8() + "\r\nhttp://127.0.0.1:"
                                            + QByteArray::number(SandboxEndpoints::closedPort()) + "/gone.cgi\r\n");
         },
         allGood, 1, 1},
        {"details refused", [this] { writeDatabase({1}); },
         [] {
             return QStringList{"submit", "--title", "Only a title"};
         },
         2, 0},
        {"no database", [] {}, allGood, 3, 0},
        {"empty database", [] { TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", ""); },
         allGood, 3, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The case without a database prepares nothing and depends on this removal. Clearing the
        // faults matters as well, or page 2 would go on answering 500 in later cases.
        QFile::remove(TestEnvironment::dataHome() + "/velocast3/lot.vl");
        server.clearFaults();
        // The server's record grows from case to case, so only the difference counts: after the
        // first case it holds 2, after the second 4, and each added 2.
        const std::size_t before = ffaRequests().size();
        test.prepare();
        const auto result = CliProcess::run(test.arguments());
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, test.exitCode) << result.err.toStdString();
        EXPECT_EQ(ffaRequests().size() - before, test.ffaRequests);
        EXPECT_TRUE(result.out.isEmpty()) << "without --json standard output stays empty";
    }
}

// The window's checks in the window's order, with its exact words.
TEST_F(CliCommandLineTest, RefusedDetailsSayWhatTheWindowSays)
{
    writeDatabase({1});
    SiteDetails details = goodDetails();
    const QList<std::pair<SiteDetails::Field, QString>> blanks{{&SiteDetails::title, {}},
                                                               {&SiteDetails::url, "http://"},
                                                               {&SiteDetails::email, {}},
                                                               {&SiteDetails::description, {}},
                                                               {&SiteDetails::category, "Choose A Catagory"}};
    for (const auto &[field, blank] : blanks) {
        // A fresh copy per round keeps the other four fields good, so the message can only be
        // about this one.
        SiteDetails refused = details;
        refused.*field = blank;
        const auto expected = ValidateDetails(refused);
        ASSERT_TRUE(expected);
        const auto result = CliProcess::run(QStringList{"submit"} + detailOptions(refused));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2);
        // Behind the prefix every error carries, the window's text stays as it is.
        EXPECT_EQ(result.err, ("velocast-cli submit: " + *expected + "\n").toUtf8());
    }
    // Fields given by nobody keep the window's first texts, which the checks refuse.
    const auto bare = CliProcess::run(
        {"submit", "--title", "T", "--email", "e@x.test", "--description", "D", "--category", "Arts"});
    // Of the five fields above only url is left at its first value, on the command line by
    // omission and here by the default, so both must give the same message.
    SiteDetails initial;
    initial.title = "T";
    initial.email = "e@x.test";
    initial.description = "D";
    initial.category = "Arts";
    EXPECT_EQ(bare.err, ("velocast-cli submit: " + *ValidateDetails(initial) + "\n").toUtf8());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CliCommandLineTest, MissingDatabaseSaysHowToDownloadIt)
{
    const auto result = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains("missing or empty")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("velocast-cli update-database")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("velocast-cli database import FILE")) << result.err.toStdString();

    // A list named by --database gets the same status, but the message has to name that file.
    const auto elsewhere = CliProcess::run(QStringList{"submit", "--database", TestEnvironment::home() + "/none.vl"}
                                           + detailOptions(goodDetails()));
    EXPECT_EQ(elsewhere.exitCode, 3);
    EXPECT_TRUE(elsewhere.err.contains("none.vl")) << elsewhere.err.toStdString();

    // A list over the size limit is there, so "missing or empty" would send the user looking
    // for the wrong fault.
    const QString huge = TestEnvironment::home() + "/huge.vl";
    QFile file(huge);
    // One byte over the limit is the smallest size that must be refused; resizing sets the length
    // without writing the contents.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(MaximumDatabaseBytes + 1));
    file.close();
    const auto tooLarge = CliProcess::run(QStringList{"submit", "--database", huge} + detailOptions(goodDetails()));
    EXPECT_EQ(tooLarge.exitCode, 3);
    EXPECT_TRUE(tooLarge.err.contains("huge.vl is larger than 64 MiB")) << tooLarge.err.toStdString();
    EXPECT_FALSE(tooLarge.err.contains("missing or empty")) << tooLarge.err.toStdString();
}

} // namespace
