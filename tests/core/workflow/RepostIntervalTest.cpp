/*
 * Runs over the same five pages again and again and checks which ones a repost interval leaves
 * out. Each run is recorded in the history, and the next run takes from there when a page last
 * accepted the site. Page 3 refuses every time, so it is never left out and shows that a run took
 * place. Results are compared in three places: the requests at the server, the signals and summary
 * of the run, and the recorded targets.
 */
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include "core/history/RunHistory.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "core/settings/RunSettings.h"
#include "core/workflow/RunRecording.h"
#include "sandbox/SandboxServer.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

using namespace std::chrono_literals;

namespace {

// Keeps the page count of each summary and the last progress value, as the two differ when pages
// are skipped.
class SummaryView : public SubmissionView
{
public:
    SiteDetails fields = sentDetails("Tea Garden", "http://tea.example/", "owner@tea.example", "Shopping",
                                     "Green and black teas");
    QList<qsizetype> summaries;
    qsizetype progress = 0;
    SiteDetails siteDetails() const override { return fields; }
    void setCaption(const QString &) override {}
    void setRunning(bool) override {}
    void setStatusText(const QString &) override {}
    void setProgress(qsizetype value, qsizetype) override { progress = value; }
    void showMessage(const QString &) override {}
    void showSummary(qsizetype pageCount) override { summaries.append(pageCount); }
};

class RepostIntervalTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        ASSERT_TRUE(server.start());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        run.setPauseInterval(10ms);
        // A 404 makes page 3 the one that never accepts.
        server.setFault("/ffa/3/links.cgi", {.status = 404});
        // Connected once for the whole test; runOverFivePages() empties both lists, so they
        // describe the latest run.
        QObject::connect(&run, &SubmissionRun::targetSkipped,
                         [this](qsizetype position, const QString &, const QDateTime &acceptedAt) {
                             skipped.append(position);
                             skippedTimes.append(acceptedAt);
                         });
    }

    QString page(int number) const
    {
        return QString::fromStdString(server.baseUrl()) + "/ffa/" + QString::number(number) + "/links.cgi";
    }

    // Runs over pages 1 to 5 (page 3 refuses) and returns the paths posted to.
    QStringList runOverFivePages(bool parallel = false)
    {
        QStringList addresses;
        for (int number = 1; number <= 5; ++number)
            addresses.append(page(number));
        skipped.clear();
        skippedTimes.clear();
        // Set on each call, so the number of connections in the saved settings does not decide it
        // here.
        run.setConnections(parallel ? 4 : 1);
        const std::size_t before = server.requests().size();
        run.start(view.fields, EngineList::fromAddresses(addresses),
                  TransferSettings{.timeoutSeconds = 5, .proxy = {}});
        EXPECT_TRUE(TestEnvironment::waitUntil([this] { return !run.isRunning(); }, 30s));
        QStringList paths;
        const auto requests = server.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            if (requests[i].path.starts_with("/ffa/"))
                paths.append(QString::fromStdString(requests[i].path));
        }
        // With several connections the order of arrival is not fixed. Sorting makes the result
        // comparable, and a list still shows a page that was posted to twice.
        paths.sort();
        return paths;
    }

    // Saves to the settings file and not to the run, so it takes effect with the next start. No
    // value means no interval. save() returns an error or nothing, hence ASSERT_FALSE.
    void setRepostHours(std::optional<int> hours)
    {
        const RunSettings settings{.connections = 1, .repostAfterHours = hours};
        ASSERT_FALSE(settings.save(TestEnvironment::locations()));
    }

    SandboxServer server;
    SummaryView view;
    SubmissionRun run{view, TestEnvironment::locations()};
    RunRecording recording{run, FrontEnd::CommandLine, TestEnvironment::locations()};
    QList<qsizetype> skipped;
    QList<QDateTime> skippedTimes;
};

// In sorted order, as runOverFivePages() returns its paths.
const QStringList AllFive{"/ffa/1/links.cgi", "/ffa/2/links.cgi", "/ffa/3/links.cgi", "/ffa/4/links.cgi",
                          "/ffa/5/links.cgi"};

} // namespace

// Off by default: a second run posts to every page again.
TEST_F(RepostIntervalTest, WithoutAnIntervalEveryRunPostsToEveryPage)
{
    EXPECT_EQ(runOverFivePages(), AllFive);
    EXPECT_EQ(runOverFivePages(), AllFive);
    EXPECT_TRUE(skipped.isEmpty());
    // The summary counts pages tried, the refused one included: 5 for each run.
    EXPECT_EQ(view.summaries, (QList<qsizetype>{5, 5}));
}

// Pages 1, 2, 4 and 5 accepted an hour ago; page 3 refused. With 24 hours the next run posts to
// page 3 alone, one at a time or several at once; the summary counts the page it tried.
TEST_F(RepostIntervalTest, PagesThatAcceptedWithinTheIntervalAreSkippedWithTheirTime)
{
    // A second of margin on either side of the first run; the time reported for a skipped page
    // must fall in between.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(runOverFivePages(), AllFive);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    setRepostHours(24);
    // The second round still finds the times of the first run, since being skipped does not count
    // as being accepted again.
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "four at once" : "one at a time");
        view.summaries.clear();
        EXPECT_EQ(runOverFivePages(parallel), QStringList{"/ffa/3/links.cgi"});
        QList<qsizetype> positions = skipped;
        // Skips may be reported in a different order when several pages go at once.
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(positions, (QList<qsizetype>{1, 2, 4, 5}));
        for (const QDateTime &time : skippedTimes) {
            EXPECT_GE(time, before);
            EXPECT_LE(time, after);
        }
        // One page was tried, yet progress reaches 5: skipped pages move it on as well.
        EXPECT_EQ(view.summaries, QList<qsizetype>{1});
        EXPECT_EQ(view.progress, 5);

        // Recorded: the skipped pages at their positions with the earlier time, counted in none
        // of the run's figures, and not among the pages a resubmit would post to.
        const qint64 runId = *recording.runId();
        // Read through a connection of its own in each round, for the run just recorded.
        RunHistory history(openHistory());
        const auto targets = history.targets(runId, RunHistory::TargetPage{});
        ASSERT_TRUE(targets);
        ASSERT_EQ(targets.value().size(), 5);
        for (const TargetRecord &target : targets.value()) {
            SCOPED_TRACE(target.position);
            EXPECT_EQ(target.verdict(), target.position == 3 ? TargetVerdict::Refused : TargetVerdict::Skipped);
            // Only skipped pages carry the earlier time; the refused page has none.
            EXPECT_EQ(target.acceptedEarlierAt.isValid(), target.position != 3);
            EXPECT_EQ(target.address, page(int(target.position)));
        }
        const RunRecord record = history.run(runId).value().value();
        // The only page counted is the refused one. Four skipped pages add nothing to any of the
        // three figures.
        EXPECT_EQ(record.accepted + record.refused + record.failed, 1);
        EXPECT_EQ(history.notAcceptedAddresses(runId).value(), QStringList{page(3)});
    }
}

// The interval counts back from now; another site address is another site; and the next run
// told to ignore it (--again) posts to every page.
TEST_F(RepostIntervalTest, OnlyTheSameSiteWithinTheIntervalCountsAndAgainIgnoresIt)
{
    EXPECT_EQ(runOverFivePages(), AllFive);
    setRepostHours(2);
    {
        // The block closes this connection before the next run writes to the history.
        PlainSql sql(historyPath());
        // Moves pages 1 and 2 back three hours, outside the interval of two. Pages 4 and 5 keep
        // their fresh times.
        sql.rows("UPDATE targets SET started_at = ? WHERE position IN (1, 2)",
                 {QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODateWithMs)});
    }
    // Pages 1 and 2 are due again, page 3 never accepted, and 4 and 5 are skipped.
    EXPECT_EQ(runOverFivePages(), (QStringList{"/ffa/1/links.cgi", "/ffa/2/links.cgi", "/ffa/3/links.cgi"}));

    // Has to be called before the run it is meant for, and is used up by it. That run gives pages
    // 1, 2, 4 and 5 fresh times, so the one after posts to page 3 alone.
    recording.setNextRunIgnoresRepostInterval();
    EXPECT_EQ(runOverFivePages(), AllFive);
    // Only the one run after it.
    EXPECT_EQ(runOverFivePages(), QStringList{"/ffa/3/links.cgi"});

    // Only the site address changes, not the title or e-mail, and that is enough for none of the
    // earlier acceptances to count.
    view.fields.url = QStringLiteral("http://other.example/");
    EXPECT_EQ(runOverFivePages(), AllFive);
}
