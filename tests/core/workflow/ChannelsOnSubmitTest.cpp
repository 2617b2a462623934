/*
 * Submits to a local sandbox server and checks what is announced once the run has ended: pings to
 * update services and a publish to a WebSub hub. Each test writes the ticks to the settings file,
 * then submits and gets back only the requests of that run. Those are split by path into the run's
 * own and the announcements, and the history database is read to see what was recorded of them. A
 * run that was stopped must announce nothing.
 */
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "core/workflow/RunRecording.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxRequests.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

using namespace std::chrono_literals;

namespace {

// Supplies fixed site details and drops whatever the run wants to show. Progress is the one call
// passed on, so that a test can act in the middle of a run.
class QuietView : public SubmissionView
{
public:
    SiteDetails fields = sentDetails("Tea Garden", "http://tea.example/", "owner@tea.example", "Shopping",
                                     "Green and black teas");
    // Empty unless a test sets it, and calling an empty std::function throws; hence the check in
    // setProgress.
    std::function<void(qsizetype)> onProgress;

    SiteDetails siteDetails() const override { return fields; }
    void setCaption(const QString &) override {}
    void setRunning(bool) override {}
    void setStatusText(const QString &) override {}
    void setProgress(qsizetype value, qsizetype) override
    {
        if (onProgress)
            onProgress(value);
    }
    void showMessage(const QString &) override {}
    void showSummary(qsizetype) override {}
};

// Works by prefix, so "/RPC2" covers "/RPC2/plain" too. Reading the feed counts as part of
// announcing, since the run itself has no use for it.
bool isAnnouncement(const std::string &path)
{
    return path.starts_with("/RPC2") || path.starts_with("/hub") || path.starts_with("/feeds/");
}

// A request of the run itself, as the page or service received it.
std::string described(const SandboxServer::Request &request)
{
    // Holds only what has to be equal between two runs. Times and the other headers are left out.
    return request.method + " " + request.target + "\n" + request.header("Content-Type") + "\n" + request.body;
}

// Sets up a server, a list of two pages and a run with its recording. A test calls tick() before
// submit(), as the settings have to be on disk when the run starts.
class ChannelsOnSubmitTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // The port is known only once the server has started, and the files below all contain it.
        ASSERT_TRUE(server.start());
        const QByteArray base = QByteArray::fromStdString(server.baseUrl());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port())
                                       + "\nUpdateServices=" + base + "/RPC2/plain " + base + "/RPC2\n");
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                                   base + "/ffa/1/links.cgi\r\n" + base + "/ffa/2/links.cgi\r\n");
        run.setPauseInterval(10ms);
    }

    // Writes the whole settings file anew. The feed is set whatever the ticks are, so having a
    // feed address is not by itself a reason to publish.
    void tick(bool ping, bool publish)
    {
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/settings.ini",
                                   "[inet]\ntimeout=2\n[updateservices]\nfeed="
                                       + QByteArray::fromStdString(server.baseUrl()) + "/feeds/atom.xml\npingonsubmit="
                                       + (ping ? "1" : "0") + "\npublishonsubmit=" + (publish ? "1" : "0") + "\n");
    }

    // Runs and waits until the search-engine answer is in and nothing more is pending; the
    // requests the server received meanwhile.
    std::vector<SandboxServer::Request> submit()
    {
        // The server counts over the whole test; this mark separates the coming run from earlier
        // ones.
        const std::size_t before = server.requestCount();
        run.Submit();
        EXPECT_TRUE(TestEnvironment::waitUntil([this] { return !run.isRunning(); }, 30s));
        // The end of the run is not the end of its requests: the search-engine answer and the
        // announcements may still be under way, and returning early would miss them.
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] {
                const auto all = server.requests();
                const bool answered = std::any_of(all.begin() + qsizetype(before), all.end(), [](const auto &r) {
                    return r.path == SandboxRequests::SubmissionServicePath;
                });
                // A stopped run is not expected to reach the search engine, so the flag stands in
                // for that answer. Without it the wait would last its full 30 seconds and fail.
                return (answered || stopped) && !recording.channels().isPending();
            },
            30s));
        const auto all = server.requests();
        return {all.begin() + qsizetype(before), all.end()};
    }

    SandboxServer server;
    QuietView view;
    // Built before SetUp() writes its files, so the endpoints and the list must be read later than
    // this. The order of the members matters too: recording is destroyed before the run, and the
    // run before the view.
    SubmissionRun run{view, TestEnvironment::locations()};
    RunRecording recording{run, FrontEnd::Window, TestEnvironment::locations()};
    // Set by a test that stops the run itself; submit() reads it.
    bool stopped = false;
};

} // namespace

// With both ticks, the run's own requests are the very bytes they are without; the pings and
// the publish come after them all, and the ledger keeps each as following the run.
TEST_F(ChannelsOnSubmitTest, TheTicksLeaveTheRunsRequestsAsTheyAreAndFollowThem)
{
    // The run without announcements comes first and is the measure for the second.
    tick(false, false);
    std::vector<std::string> without;
    for (const auto &request : submit())
        without.push_back(described(request));

    tick(true, true);
    QStringList summary;
    QObject::connect(&recording.channels(), &ChannelsOnSubmit::finished,
                     [&](const QStringList &said) { summary = said; });
    const auto requests = submit();
    std::vector<std::string> with;
    std::size_t lastOfRun = 0;
    // Starts past the end, meaning none seen. The ASSERT_LT below relies on this, and guards the
    // indexing after it.
    std::size_t firstAnnouncement = requests.size();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (isAnnouncement(requests[i].path)) {
            firstAnnouncement = std::min(firstAnnouncement, i);
            continue;
        }
        with.push_back(described(requests[i]));
        lastOfRun = i;
    }
    EXPECT_EQ(with, without);
    ASSERT_LT(firstAnnouncement, requests.size());
    EXPECT_GT(firstAnnouncement, lastOfRun);
    // The index shows only the order in which requests are listed. The times show that the run's
    // last request had ended before the first announcement began.
    EXPECT_GE(requests[firstAnnouncement].started, requests[lastOfRun].ended);
    // The plain service refuses the extended ping and is tried again with the simple one, so it
    // appears twice. The feed is read before the hub is told.
    EXPECT_EQ(SandboxRequests::pathsOf({requests.begin() + qsizetype(firstAnnouncement), requests.end()}),
              (std::vector<std::string>{"/RPC2/plain", "/RPC2/plain", "/RPC2", "/feeds/atom.xml", "/hub"}));
    // Services are counted, not requests: three pings went out, but to two services.
    EXPECT_EQ(summary, (QStringList{"Update services: 2 of 2 accepted.", "WebSub hubs: 1 of 1 accepted."}));
    ASSERT_EQ(server.pings().size(), 3u);
    // No site name set: the run's title stands for it.
    EXPECT_EQ(server.pings()[0].parameters[0], "Tea Garden");

    const qint64 runId = recording.runId().value_or(0);
    const PlainSql sql(historyPath());
    // The ledger is written apart from the requests, so both announcements must be marked
    // completed before the rows are read.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_announcements WHERE outcome = 'completed'"))
                   .toInt()
               == 2;
    }));
    // One row for each channel, in the order they were made, each tied to the run by its id.
    const auto announcements = sql.rows(
        QStringLiteral("SELECT channel, source, run_id, addresses FROM indexnow_announcements ORDER BY id"));
    ASSERT_EQ(announcements.size(), 2);
    EXPECT_EQ(announcements[0].value("channel"), "ping");
    EXPECT_EQ(announcements[1].value("channel"), "websub");
    for (const QVariantMap &announcement : announcements) {
        EXPECT_EQ(announcement.value("source"), "after run");
        EXPECT_EQ(announcement.value("run_id").toLongLong(), runId);
    }
    const QString base = QString::fromStdString(server.baseUrl());
    const auto attempts = sql.rows(QStringLiteral(
        "SELECT r.endpoint, r.attempt, r.http_status, r.message FROM indexnow_requests r ORDER BY r.id"));
    // Four attempts for five requests: reading the feed is not recorded as one.
    ASSERT_EQ(attempts.size(), 4);
    // Endpoint, attempt, HTTP status and message. A refused ping still arrives with status 200, so
    // the message has to tell. The hub's 204 has no message, which leaves the space at the end.
    const QStringList expected{base + "/RPC2/plain 1 200 Unknown method: weblogUpdates.extendedPing",
                               base + "/RPC2/plain 2 200 Thanks for the ping.",
                               base + "/RPC2 1 200 Thanks for the ping.", base + "/hub 1 204 "};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4")
                      .arg(attempts[i].value("endpoint").toString(), attempts[i].value("attempt").toString(),
                           attempts[i].value("http_status").toString(), attempts[i].value("message").toString()),
                  expected[i]);
    const auto addresses = sql.rows(QStringLiteral("SELECT endpoint, address, state, attempts FROM indexnow_addresses "
                                                   "ORDER BY announcement_id, endpoint"));
    // Two services for the site address and one hub for the feed. "/RPC2" sorts before
    // "/RPC2/plain", so index 1 is the service that needed two attempts.
    ASSERT_EQ(addresses.size(), 3);
    EXPECT_EQ(addresses[0].value("address"), view.fields.url);
    EXPECT_EQ(addresses[1].value("attempts").toInt(), 2);
    EXPECT_EQ(addresses[2].value("address"), base + "/feeds/atom.xml");
    for (const QVariantMap &address : addresses)
        EXPECT_EQ(address.value("state"), "accepted");
}

TEST_F(ChannelsOnSubmitTest, AStoppedRunSendsNothing)
{
    // Both ticks are on, so only the stop can account for the silence.
    tick(true, true);
    view.onProgress = [this](qsizetype done) {
        // The list has two pages, so stopping after the first leaves the run unfinished. The flag
        // is set before Stop() so that submit() will not wait for the search engine.
        if (done == 1) {
            stopped = true;
            run.Stop();
        }
    };
    const auto requests = submit();
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                             [](const auto &request) { return isAnnouncement(request.path); }));
    EXPECT_FALSE(recording.channels().isPending());
    const PlainSql sql(historyPath());
    // Not even a row is made: the stop is no failed or pending announcement.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_announcements")).toInt(), 0);
}
