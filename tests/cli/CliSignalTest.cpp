#include "CliFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

class CliSignalTest : public CliFixture
{
protected:
    // Starts a run over four pages and waits until the second page has the request.
    void startOverFourPages(CliProcess &process, SandboxServer::Fault secondPage, const QStringList &extra = {})
    {
        writeDatabase({1, 2, 3, 4});
        server.setFault(pagePath(2), secondPage);
        process.start(QStringList{"submit"} + extra + detailOptions(goodDetails()));
        ASSERT_TRUE(TestEnvironment::waitUntil([this] { return ffaRequests().size() == 2; }, 30s));
    }

    void expectStoppedAfterTwo(const CliProcess::Result &result)
    {
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
        EXPECT_EQ(ffaPaths(), (std::vector<std::string>{pagePath(1), pagePath(2)}));
        EXPECT_TRUE(serviceRequests().empty());
        const auto runs = openHistory().runs();
        ASSERT_TRUE(runs.ok());
        ASSERT_EQ(runs.value().size(), 1);
        EXPECT_EQ(RunVocabulary::text(runs.value().front().outcome), "stopped");
        EXPECT_EQ(runs.value().front().tried(), 2);
        // The last line says how to go on.
        const QByteArray last = result.err.trimmed().split('\n').last();
        EXPECT_TRUE(last.startsWith("Stopped after 2 of 4 pages: ")) << result.err.toStdString();
        EXPECT_TRUE(last.endsWith(
            QStringLiteral("; resume with: velocast-cli submit --resume %1").arg(runs.value().front().id).toUtf8()))
            << last.toStdString();
    }
};

// The first SIGINT is STOP!: the page being posted to still gets its answer, nothing after it
// is sent, not even the search-engine request.
TEST_F(CliSignalTest, FirstSigintLetsTheCurrentPageFinishAndStops)
{
    CliProcess process;
    startOverFourPages(process, SandboxServer::Fault{.delay = 1500ms});
    process.sendSignal(SIGINT);
    const auto result = process.waitForEnd();
    expectStoppedAfterTwo(result);
    // Said at once, while the page's answer is awaited: which host, how long at most, the way out.
    EXPECT_TRUE(
        result.err.contains("Stopping: waiting for 127.0.0.1 (up to 10 s); press Ctrl+C again to give up now\n"))
        << result.err.toStdString();
    const auto targets = openHistory().targets(openHistory().runs().value().front().id, {});
    ASSERT_EQ(targets.value().size(), 2);
    EXPECT_EQ(TargetVerdicts::text(targets.value()[1].verdict()), "accepted");
}

TEST_F(CliSignalTest, SigtermStopsAsSigintDoes)
{
    CliProcess process;
    startOverFourPages(process, SandboxServer::Fault{.delay = 1500ms}, {"--json"});
    process.sendSignal(SIGTERM);
    const auto result = process.waitForEnd();
    expectStoppedAfterTwo(result);
    const QList<QJsonObject> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.last().value("outcome").toString(), "stopped");
    EXPECT_EQ(lines.last().value("pages").toInt(), 4);
    EXPECT_TRUE(lines.last().value("search_engines_status").isNull());
}

// Ctrl+C and SIGTERM are a stop wherever they come, the last page included: the page out gets
// its answer, nothing follows it, not even the search-engine request, and the run is stopped.
TEST_F(CliSignalTest, AStopOnAnyPageIsAStop)
{
    struct Case {
        const char *name;
        int page;
        int signalNumber;
    };
    const Case cases[] = {
        {"first page, SIGINT", 1, SIGINT},
        {"middle page, SIGTERM", 2, SIGTERM},
        {"last page, SIGINT", 3, SIGINT},
        {"last page, SIGTERM", 3, SIGTERM},
    };
    for (const Case &stop : cases) {
        SCOPED_TRACE(stop.name);
        writeDatabase({1, 2, 3});
        server.clearFaults();
        server.setFault(pagePath(stop.page), SandboxServer::Fault{.delay = 1500ms});
        const int ffaBefore = int(ffaRequests().size());
        const qsizetype runsBefore = openHistory().runs().value().size();
        CliProcess process;
        process.start(QStringList{"submit"} + detailOptions(goodDetails()));
        ASSERT_TRUE(
            TestEnvironment::waitUntil([&] { return int(ffaRequests().size()) - ffaBefore == stop.page; }, 30s));
        process.sendSignal(stop.signalNumber);
        const auto result = process.waitForEnd();

        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
        EXPECT_EQ(int(ffaRequests().size()) - ffaBefore, stop.page);
        EXPECT_TRUE(serviceRequests().empty());
        const auto runs = openHistory().runs();
        ASSERT_EQ(runs.value().size(), runsBefore + 1);
        EXPECT_EQ(RunVocabulary::text(runs.value().front().outcome), "stopped");
        EXPECT_EQ(runs.value().front().tried(), stop.page);
        EXPECT_FALSE(runs.value().front().searchEnginesStatus.has_value());
        EXPECT_TRUE(result.err.contains(QStringLiteral("Stopped after %1 of 3 pages: ").arg(stop.page).toUtf8()))
            << result.err.toStdString();
    }
}

// A page that never answers would hold STOP! for the whole time-out; a second signal gives
// the request up at once.
TEST_F(CliSignalTest, SecondSigintCancelsTheRequestAtOnce)
{
    // Long enough that only the cancel can end the request within the test's deadline.
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations())
                     .Save(QStringLiteral("inet"), QStringLiteral("timeout"), QStringLiteral("600")));
    CliProcess process;
    startOverFourPages(process, SandboxServer::Fault{.hang = true});
    process.sendSignal(SIGINT);
    // Two signals sent together may arrive as one; the second goes once STOP!'s notice shows
    // the first was taken in.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return process.errorSoFar().contains("This might take a momment!"); }));
    process.sendSignal(SIGINT);
    const auto result = process.waitForEnd(60s);
    expectStoppedAfterTwo(result);
    const auto targets = openHistory().targets(openHistory().runs().value().front().id, {});
    ASSERT_EQ(targets.value().size(), 2);
    EXPECT_EQ(TargetVerdicts::text(targets.value()[1].verdict()), "failed");
}

} // namespace
