/*
 * Runs the submit command as a child process against the fixture's local server and checks how
 * many pages are posted to at once, what a bad count leads to, and which pages the repost interval
 * skips. The server's record of requests, with their start and end times, shows the overlap; the
 * last line of standard error gives the totals. Database, faults and settings have to be in place
 * before CliProcess::run, which returns only when the child has ended.
 */
#include "CliFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

class CliParallelTest : public CliFixture
{
protected:
    // Each page on a host of its own: every name below "localhost" is this machine.
    void writeDatabaseOnHosts(int pages) const
    {
        // The number in the host name is also the place in the list: for two pages the lines name
        // h1.localhost and h2.localhost, both on the server's port. That lets a test match a
        // recorded address to its position.
        QByteArray text;
        for (int page = 1; page <= pages; ++page)
            text += QStringLiteral("http://h%1.localhost:%2%3\r\n")
                        .arg(page)
                        .arg(server.port())
                        .arg(QString::fromStdString(pagePath(page)))
                        .toUtf8();
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", text);
    }

    // The most FFA requests the server was answering at one time.
    int mostAtOnce() const
    {
        // Each request becomes two edges, +1 at its start and -1 at its end, and the running sum
        // over time is the number open. Requests lasting 0 to 10 and 5 to 15 give 1, 2, 1, 0, so
        // the result is 2; no requests give 0.
        std::vector<std::pair<SandboxServer::Clock::time_point, int>> edges;
        for (const auto &request : ffaRequests()) {
            edges.push_back({request.started, 1});
            edges.push_back({request.ended, -1});
        }
        // Pairs compare by time first and then by change, so at equal times -1 comes before +1: a
        // request that starts just as another ends does not count as overlapping it.
        std::sort(edges.begin(), edges.end());
        int open = 0;
        int most = 0;
        for (const auto &[when, change] : edges)
            most = std::max(most, open += change);
        return most;
    }

    static QString lastLine(const QByteArray &err)
    {
        // Without trimming, the newline at the end would make the last piece empty.
        const QList<QByteArray> lines = err.trimmed().split('\n');
        return QString::fromUtf8(lines.last());
    }
};

} // namespace

TEST_F(CliParallelTest, ParallelKeepsThatManyPagesOutAndRecordsEachAtItsPosition)
{
    writeDatabaseOnHosts(8);
    // The delay keeps requests open long enough to overlap; with instant answers the peak could
    // stay below 4 although four were allowed.
    server.setFault("", {.delay = 150ms});
    const auto result = CliProcess::run(QStringList{"submit", "--parallel", "4"} + detailOptions(goodDetails()));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Equality checks both sides: the limit is reached and not passed.
    EXPECT_EQ(mostAtOnce(), 4);
    EXPECT_EQ(ffaRequests().size(), 8u);
    EXPECT_EQ(serviceRequests().size(), 1u);
    EXPECT_EQ(lastLine(result.err), "Submitted to 8 pages: 8 accepted, 0 refused, 0 failed (run 1)");

    const auto targets = openHistory().targets(1, RunHistory::TargetPage{.limit = 100});
    ASSERT_TRUE(targets.ok());
    ASSERT_EQ(targets.value().size(), 8);
    // Answers may come back in another order than the list, yet position 3 must still hold
    // h3.localhost.
    for (const TargetRecord &target : targets.value())
        EXPECT_TRUE(target.address.contains(QStringLiteral("//h%1.localhost:").arg(target.position)))
            << target.address.toStdString();
}

TEST_F(CliParallelTest, ANumberOutOfRangeIsRefusedOnTheCommandLineAndNotedInTheSettings)
{
    writeDatabaseOnHosts(3);
    // 0 and 65 lie just outside the range at either end; the other two are not whole numbers at
    // all.
    for (const char *value : {"0", "65", "four", "2.5"}) {
        SCOPED_TRACE(value);
        const auto result = CliProcess::run(QStringList{"submit", "--parallel", value} + detailOptions(goodDetails()));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains("--parallel takes a whole number from 1 to 64")) << result.err.toStdString();
    }
    EXPECT_TRUE(ffaRequests().empty());

    // A bad setting, unlike a bad option, does not end the command: the run says so and goes on
    // with one page at a time.
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("run", "connections", "99"));
    server.setFault("", {.delay = 50ms});
    const auto result = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith("The setting [run] connections=99 is not a whole number from 1 to 64; pages are "
                                      "posted to one at a time.\n"))
        << result.err.toStdString();
    EXPECT_EQ(mostAtOnce(), 1);
}

// With a repost interval the second run skips the pages that took the site, says how many on its
// last line, and --again posts to them anyway.
TEST_F(CliParallelTest, TheRepostIntervalSkipsWhatAcceptedAndAgainPostsAnyway)
{
    writeDatabase({1, 2, 3});
    // Run 1 leaves pages 1 and 3 accepted and page 2 refused, and one refusal is enough for exit
    // code 1.
    server.setFault(pagePath(2), {.status = 404});
    auto result = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_EQ(
        lastLine(result.err),
        "Submitted to 3 pages: 2 accepted, 1 refused, 0 failed (run 1); see: velocast-cli history 1 --not-accepted");

    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("run", "repost_after_hours", "24"));
    const std::size_t before = ffaRequests().size();
    result = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    EXPECT_EQ(lastLine(result.err), "Submitted to 3 pages: 0 accepted, 1 refused, 0 failed, 2 skipped (run 2); see: "
                                    "velocast-cli history 2 --not-accepted");
    // Only page 2 is posted to again, as a refusal does not start the interval.
    ASSERT_EQ(ffaRequests().size(), before + 1);
    EXPECT_EQ(ffaRequests().back().path, pagePath(2));

    result = CliProcess::run(QStringList{"submit", "--again"} + detailOptions(goodDetails()));
    EXPECT_EQ(
        lastLine(result.err),
        "Submitted to 3 pages: 2 accepted, 1 refused, 0 failed (run 3); see: velocast-cli history 3 --not-accepted");
    // One post from run 2 and three from run 3.
    EXPECT_EQ(ffaRequests().size(), before + 4);
}
