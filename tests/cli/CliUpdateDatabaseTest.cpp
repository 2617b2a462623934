/*
 * Runs the update-database command against the sandbox server and checks both outcomes: a good
 * download replaces the live address list that submit then reads, and a failed one leaves that
 * list byte for byte as it was.
 */
#include "CliFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Used to place the fault, not passed to the command; it must match the path the program itself
// requests, or the 404 would never be met.
const char *const DatabasePath = "/-update-/a-cgi.txt";

class CliUpdateDatabaseTest : public CliFixture
{
};

TEST_F(CliUpdateDatabaseTest, DownloadsLotVlAndCountsItsPages)
{
    const auto result = CliProcess::run({"update-database"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // No list was written beforehand, so all 25 pages count as added.
    EXPECT_EQ(result.out, "Engine database updated: 25 pages (+25, -0)\n");
    EXPECT_TRUE(result.err.isEmpty());
    QFile file(TestEnvironment::locations().liveFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("/links.cgi"), 25);

    // The next submit posts to exactly those pages.
    const auto submit = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    EXPECT_EQ(submit.exitCode, 0) << submit.err.toStdString();
    EXPECT_EQ(ffaRequests().size(), 25u);
}

TEST_F(CliUpdateDatabaseTest, AFailedDownloadKeepsTheOldDatabaseAndSaysWhy)
{
    writeDatabase({1, 2});
    QFile before(TestEnvironment::locations().liveFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Read before the command runs, to compare with the file afterwards.
    const QByteArray old = before.readAll();
    server.setFault(DatabasePath, SandboxServer::Fault{.status = 404});

    const auto result = CliProcess::run({"update-database"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.contains("not updated")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("404")) << result.err.toStdString();
    QFile after(TestEnvironment::locations().liveFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
}

} // namespace
