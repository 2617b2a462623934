/*
 * Stops a run while eight pages are out at once, then resumes it from the history and compares the
 * pages posted to with those never tried. Host names decide which pages can be out together, since
 * a page waits while another on its host is busy. The stopped run must be recorded before the
 * resume is worked out, because the remaining targets come from the history and not from the run
 * object.
 */
#include "support/HistoryFixture.h"

#include "core/history/RunHistory.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "core/workflow/RunRecording.h"
#include "core/workflow/RunTargets.h"
#include "sandbox/SandboxServer.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

#include <set>

using namespace std::chrono_literals;

namespace {

// Fixed site details and no display; these tests learn about the run from its signals, the server
// and the history.
class QuietView : public SubmissionView
{
public:
    SiteDetails fields = sentDetails("Tea Garden", "http://tea.example/", "owner@tea.example", "Shopping",
                                     "Green and black teas");
    SiteDetails siteDetails() const override { return fields; }
    void setCaption(const QString &) override {}
    void setRunning(bool) override {}
    void setStatusText(const QString &) override {}
    void setProgress(qsizetype, qsizetype) override {}
    void showMessage(const QString &) override {}
    void showSummary(qsizetype) override {}
};

class ParallelResumeTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        ASSERT_TRUE(server.start());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        run.setPauseInterval(10ms);
        // Eight connections, the same number of started pages at which the test stops the run.
        run.setConnections(8);
    }

    // Page k on host "h" + hostOf(k) + ".localhost", all of them this machine.
    QString page(int number, int host) const
    {
        // Names under .localhost lead back to this machine, so one server can stand for many
        // hosts. The page number is in the path, which tells the requests apart whatever the host.
        return QStringLiteral("http://h%1.localhost:%2/ffa/%3/links.cgi").arg(host).arg(server.port()).arg(number);
    }

    bool runEnded()
    {
        return TestEnvironment::waitUntil([this] { return !run.isRunning(); }, 30s);
    }

    // Only paths under /ffa/ are kept, so other requests of the run don't count as pages. Being a
    // set, it hides repeats; the test checks the number of requests for those.
    std::set<std::string> ffaPathsSince(std::size_t first) const
    {
        std::set<std::string> paths;
        const auto requests = server.requests();
        for (std::size_t i = first; i < requests.size(); ++i) {
            if (requests[i].path.starts_with("/ffa/"))
                paths.insert(requests[i].path);
        }
        return paths;
    }

    // As many pages as the list in the test has lines.
    SandboxServer server{SandboxServer::Options{.pages = 40}};
    QuietView view;
    SubmissionRun run{view, TestEnvironment::locations()};
    RunRecording recording{run, FrontEnd::Window, TestEnvironment::locations()};
};

} // namespace

// Stopped with eight pages out, a run has tried pages 1 and 3 to 9: page 2 waited for the host
// of page 1. The stopped run is recorded so, and resuming it posts exactly to the rest.
TEST_F(ParallelResumeTest, ResumingAStoppedRunPostsToExactlyThePagesItNeverTried)
{
    // The slow answers keep the first pages out long enough for eight to be started together.
    server.setFault("", {.delay = 150ms});
    QByteArray text;
    // The host is the last digit of the number, except that page 2 shares host 1 with page 1.
    // Pages 1 and 3 to 9 are thus eight different hosts, and page 2 has to wait.
    for (int number = 1; number <= 40; ++number)
        text += page(number, number == 2 ? 1 : number % 10).toUtf8() + "\r\n";
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", text);
    int started = 0;
    QObject::connect(&run, &SubmissionRun::targetStarted, [&](qsizetype) {
        // Stops at the eighth start, before a ninth page can go out.
        if (++started == 8)
            run.Stop();
    });
    run.Submit();
    ASSERT_TRUE(runEnded());
    // Copied now, because the resumed run will have an id of its own.
    const qint64 stopped = *recording.runId();
    RunHistory history(openHistory());
    std::optional<RunRecord> record;
    // The outcome may reach the history after the run reports its end, and resuming needs the
    // finished record.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        record = history.run(stopped).value();
        return record && record->outcome != RunOutcome::Running;
    }));
    EXPECT_EQ(record->outcome, RunOutcome::Stopped);
    // Positions count from 1, in the order of the list. Page 2 is missing in the middle, so
    // resuming after the highest position tried would lose it.
    EXPECT_EQ(history.positionsTried(stopped).value(), (QList<qint64>{1, 3, 4, 5, 6, 7, 8, 9}));

    auto resume = RunTargets::resume(TestEnvironment::locations(), history, stopped);
    ASSERT_TRUE(resume) << resume.error().toStdString();
    QObject::disconnect(&run, &SubmissionRun::targetStarted, nullptr, nullptr);
    // Applies to the run started next, so it has to come before start().
    recording.setNextRun(resume.value().kind, resume.value().parentRun);
    const std::size_t before = server.requests().size();
    run.start(resume.value().details, std::move(resume.value().targets),
              TransferSettings::read(TestEnvironment::locations()));
    ASSERT_TRUE(runEnded());

    // Page 2 and pages 10 to 40 make 32 paths.
    std::set<std::string> expected{"/ffa/2/links.cgi"};
    for (int number = 10; number <= 40; ++number)
        expected.insert("/ffa/" + std::to_string(number) + "/links.cgi");
    EXPECT_EQ(ffaPathsSince(before), expected);
    // 33 requests: the 32 pages and one more besides them. A page posted to twice would raise this
    // number though the set above would not show it.
    EXPECT_EQ(server.requests().size() - before, expected.size() + 1);
}
