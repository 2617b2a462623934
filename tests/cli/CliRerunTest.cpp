#include "CliFixture.h"
#include "core/submission/RequestBodies.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

class CliRerunTest : public CliFixture
{
protected:
    std::vector<SandboxServer::Request> ffaRequestsFrom(std::size_t first) const
    {
        const auto all = ffaRequests();
        return {all.begin() + qsizetype(first), all.end()};
    }

    static std::vector<std::string> pathsOf(const std::vector<SandboxServer::Request> &requests)
    {
        std::vector<std::string> paths;
        for (const auto &request : requests)
            paths.push_back(request.path);
        return paths;
    }
};

// The pages that refused or failed, in their order, with the details the first run sent.
TEST_F(CliRerunTest, NotAcceptedFromPostsOnlyToThePagesThatDidNotAccept)
{
    writeDatabase({1, 2, 3, 4});
    server.setFault(pagePath(2), SandboxServer::Fault{.status = 500});
    server.setFault(pagePath(4), SandboxServer::Fault{.status = 403});
    const auto first = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_EQ(first.exitCode, 1) << first.err.toStdString();
    server.clearFaults();
    const std::size_t before = ffaRequests().size();

    const auto again = CliProcess::run({"submit", "--not-accepted-from", "1"});
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    const auto posts = ffaRequestsFrom(before);
    EXPECT_EQ(pathsOf(posts), (std::vector<std::string>{pagePath(2), pagePath(4)}));
    const SiteDetails details = goodDetails();
    for (const auto &post : posts)
        EXPECT_EQ(post.body, BuildFfaBody(details.title, details.url, details.category, details.email).toStdString());

    const auto run = runRecord(2);
    ASSERT_TRUE(run);
    EXPECT_EQ(RunVocabulary::text(run->start.kind), "not accepted");
    EXPECT_EQ(run->start.parentRun, 1);
    EXPECT_EQ(run->start.pages, 2);
    EXPECT_EQ(RunVocabulary::text(run->start.frontEnd), "command line");
}

// Options replace the recorded details field by field; the rest stay as the run sent them.
TEST_F(CliRerunTest, OptionsReplaceTheRecordedDetails)
{
    writeDatabase({1, 2});
    server.setFault(pagePath(1), SandboxServer::Fault{.status = 500});
    ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails())).exitCode, 1);
    server.clearFaults();
    const std::size_t before = ffaRequests().size();

    const auto again = CliProcess::run({"submit", "--not-accepted-from", "1", "--title", "A new title"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    SiteDetails expected = goodDetails();
    expected.title = QStringLiteral("A new title");
    const auto posts = ffaRequestsFrom(before);
    ASSERT_EQ(pathsOf(posts), std::vector<std::string>{pagePath(1)});
    EXPECT_EQ(posts[0].body,
              BuildFfaBody(expected.title, expected.url, expected.category, expected.email).toStdString());
    EXPECT_EQ(runRecord(2)->start.title, expected.title);
}

// A run stopped after two of four pages goes on with the third and the fourth.
TEST_F(CliRerunTest, ResumePostsToThePagesTheStoppedRunNeverTried)
{
    writeDatabase({1, 2, 3, 4});
    server.setFault(pagePath(2), SandboxServer::Fault{.delay = 1500ms});
    CliProcess process;
    process.start(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return ffaRequests().size() == 2; }, 30s));
    process.sendSignal(SIGINT);
    ASSERT_EQ(process.waitForEnd().exitCode, 130);
    server.clearFaults();
    const std::size_t before = ffaRequests().size();
    ASSERT_EQ(before, 2u);

    const auto resumed = CliProcess::run({"submit", "--resume", "1", "--json"});
    ASSERT_TRUE(resumed.finished);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_EQ(pathsOf(ffaRequestsFrom(before)), (std::vector<std::string>{pagePath(3), pagePath(4)}));
    EXPECT_EQ(serviceRequests().size(), 1u);
    const QList<QJsonObject> lines = jsonLines(resumed.out);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].value("address").toString(), pageAddress(3));
    EXPECT_EQ(lines[0].value("position").toInt(), 1);

    const auto run = runRecord(2);
    ASSERT_TRUE(run);
    EXPECT_EQ(RunVocabulary::text(run->start.kind), "resume");
    EXPECT_EQ(run->start.parentRun, 1);
}

TEST_F(CliRerunTest, UnknownRunIsRefusedBeforeAnythingIsSent)
{
    writeDatabase({1});
    for (const char *option : {"--not-accepted-from", "--resume"}) {
        const auto result = CliProcess::run({"submit", option, "42"});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2) << option;
        EXPECT_TRUE(result.err.contains("There is no run 42")) << result.err.toStdString();
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
