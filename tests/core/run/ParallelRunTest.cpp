/*
 * Runs whole submissions against a sandbox server on this machine and checks how many requests
 * overlap, what they carry and what the run reports. The fixture starts the server, points the run
 * at it and collects the run's signals, while a recording view keeps the texts and counts it is
 * shown. The server notes when each request started and ended, and the peak overlap is worked out
 * from those times afterwards. Server, view and run keep their state through a test, so a second
 * run in the same test has to separate its records from the first.
 */
#include "core/run/RequestBodies.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "sandbox/SandboxServer.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace std::chrono_literals;

namespace {

// The window, without a window: what the run showed, in order.
class ShownView : public SubmissionView
{
public:
    SiteDetails fields = sentDetails("Tea & Cake = good", "http://tea.example/", "owner@tea.example", "Shopping",
                                     "Teas and cakes");
    QStringList statusTexts;
    QStringList messages;
    QList<qsizetype> progress;
    QList<qsizetype> summaries;
    // Called after the text is stored, while the run is still inside showMessage, so a test can
    // sample the state at that very moment.
    std::function<void(const QString &)> onMessage;

    SiteDetails siteDetails() const override { return fields; }
    void setCaption(const QString &) override {}
    void setRunning(bool) override {}
    void setStatusText(const QString &text) override { statusTexts.append(text); }
    void setProgress(qsizetype value, qsizetype) override { progress.append(value); }
    void showMessage(const QString &text) override
    {
        messages.append(text);
        if (onMessage)
            onMessage(text);
    }
    void showSummary(qsizetype pageCount) override { summaries.append(pageCount); }
};

struct Finished {
    qsizetype position;
    QString address;
    int state;
};

// Pages of one sandbox under several host names: every name below "localhost" is the machine
// itself, so the server on 127.0.0.1 answers them all and tells them apart by the Host header.
class ParallelRunTest : public ::testing::Test
{
protected:
    // The server has to be started before its port is written to the configuration. A failed start
    // is reported with EXPECT_TRUE because the ASSERT macros return from the function and cannot
    // be used in a constructor.
    ParallelRunTest()
    {
        EXPECT_TRUE(server.start());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        run.setPauseInterval(10ms);
        QObject::connect(&run, &SubmissionRun::targetFinished,
                         [this](qsizetype position, const QString &address, const TransferOutcome &outcome) {
                             finished.push_back({position, address, outcome.state});
                         });
        QObject::connect(&run, &SubmissionRun::targetStarted, [this](qsizetype position) { started.append(position); });
    }

    // Page k (from 1) on host "h" + hostOf(k) + ".localhost".
    QStringList pagesOnHosts(int pages, const std::function<int(int)> &hostOf) const
    {
        // With hostOf(7) == 2, page 7 gets the host h2.localhost and the path /ffa/7/links.cgi; it
        // sits at index 6, and the path alone identifies the page.
        QStringList addresses;
        for (int page = 1; page <= pages; ++page)
            addresses.append(QStringLiteral("http://h%1.localhost:%2/ffa/%3/links.cgi")
                                 .arg(hostOf(page))
                                 .arg(server.port())
                                 .arg(page));
        return addresses;
    }

    bool runEnded()
    {
        return TestEnvironment::waitUntil([this] { return !run.isRunning(); }, 30s);
    }

    std::vector<SandboxServer::Request> ffaRequests() const
    {
        std::vector<SandboxServer::Request> result;
        for (const auto &request : server.requests()) {
            if (request.path.starts_with("/ffa/"))
                result.push_back(request);
        }
        return result;
    }

    std::size_t serviceRequests() const
    {
        const auto requests = server.requests();
        return std::size_t(std::count_if(requests.begin(), requests.end(), [](const SandboxServer::Request &r) {
            return r.path == "/cgi-bin/submit/sitesubmitter.cgi";
        }));
    }

    SandboxServer server{SandboxServer::Options{.pages = 40}};
    ShownView view;
    SubmissionRun run{view, TestEnvironment::locations()};
    std::vector<Finished> finished;
    QList<qsizetype> started;
};

// The most requests the server was answering at one time, overall and for any one host.
std::pair<int, int> mostAtOnce(const std::vector<SandboxServer::Request> &requests)
{
    // Pairs sort by time and then by change, so at equal times -1 comes before 1. Requests lasting
    // 0 to 40 and 40 to 80 thus bring the open count to 1, 0, 1, 0 and peak at 1, not 2.
    auto peak = [](std::vector<std::pair<SandboxServer::Clock::time_point, int>> edges) {
        // An end and a start at the same instant do not overlap.
        std::sort(edges.begin(), edges.end());
        int open = 0;
        int most = 0;
        for (const auto &[when, change] : edges)
            most = std::max(most, open += change);
        return most;
    };
    std::vector<std::pair<SandboxServer::Clock::time_point, int>> all;
    std::map<std::string, std::vector<std::pair<SandboxServer::Clock::time_point, int>>> perHost;
    for (const auto &request : requests) {
        for (auto *edges : {&all, &perHost[request.header("Host")]}) {
            edges->push_back({request.started, 1});
            edges->push_back({request.ended, -1});
        }
    }
    int mostOnAHost = 0;
    for (const auto &[host, edges] : perHost)
        mostOnAHost = std::max(mostOnAHost, peak(edges));
    return {peak(all), mostOnAHost};
}

} // namespace

// Eight connections over forty pages on five hosts: every page gets exactly the request the
// one-at-a-time run sends it, once, never two at once on one host, and every outcome comes with
// the page's own position.
TEST_F(ParallelRunTest, EightConnectionsSendEachPageItsOneRequestAndNeverTwoToAHostAtOnce)
{
    // The delay keeps requests open long enough to overlap; with instant answers the check for
    // more than one at once could fail by chance.
    server.setFault("", {.delay = 40ms});
    const QStringList pages = pagesOnHosts(40, [](int page) { return page % 5; });

    // The first run uses the default connections and becomes the reference; its peak of 1 is
    // checked so that the comparison really is against a one-at-a-time run.
    run.start(view.fields, EngineList::fromAddresses(pages), TransferSettings{.timeoutSeconds = 10, .proxy = {}});
    ASSERT_TRUE(runEnded());
    const auto oneAtATime = ffaRequests();
    ASSERT_EQ(oneAtATime.size(), 40u);
    EXPECT_EQ(mostAtOnce(oneAtATime).first, 1);
    std::map<std::string, SandboxServer::Request> reference;
    for (const auto &request : oneAtATime)
        reference.emplace(request.path, request);

    // Requests from this index on belong to the second run, apart from a service request of the
    // first that may arrive late, which the /ffa/ filter below skips.
    const std::size_t before = server.requests().size();
    finished.clear();
    // Assigning a fresh view empties the records but keeps the object that the run was given.
    view = ShownView{};
    run.setConnections(8);
    run.start(view.fields, EngineList::fromAddresses(pages), TransferSettings{.timeoutSeconds = 10, .proxy = {}});
    ASSERT_TRUE(runEnded());
    // The server counts both runs, hence 2, and the wait allows for the last request being
    // recorded after the run has ended.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return serviceRequests() == 2; }));

    std::vector<SandboxServer::Request> parallel;
    const auto all = server.requests();
    for (std::size_t i = before; i < all.size(); ++i) {
        if (all[i].path.starts_with("/ffa/"))
            parallel.push_back(all[i]);
    }
    ASSERT_EQ(parallel.size(), 40u);
    std::set<std::string> paths;
    const std::string body = BuildFfaBody(view.fields.title, view.fields.url, view.fields.category, view.fields.email)
                                 .toStdString();
    for (const auto &request : parallel) {
        SCOPED_TRACE(request.path);
        EXPECT_TRUE(paths.insert(request.path).second) << "posted twice";
        // at() throws for a path the first run never requested, so with 40 distinct paths both
        // runs cover the same pages.
        const auto &same = reference.at(request.path);
        EXPECT_EQ(request.target, same.target);
        EXPECT_EQ(request.method, same.method);
        EXPECT_EQ(request.headers, same.headers);
        EXPECT_EQ(request.body, body);
    }
    const auto [overall, onAHost] = mostAtOnce(parallel);
    EXPECT_GT(overall, 1);
    // Pages 5 and 10 both fall on h0, and page % 5 gives five hosts in all, so one request per
    // host caps the overlap at 5 even with 8 connections.
    EXPECT_LE(overall, 5);
    EXPECT_EQ(onAHost, 1);

    ASSERT_EQ(finished.size(), 40u);
    std::set<qsizetype> positions;
    for (const Finished &page : finished) {
        positions.insert(page.position);
        // Reported positions count from 1, so position 7 is index 6 of the list.
        EXPECT_EQ(page.address, pages[page.position - 1]);
        EXPECT_EQ(page.state, 12);
    }
    EXPECT_EQ(positions.size(), 40u);
    // The progress counts finished pages, one at a time, up to all of them.
    QList<qsizetype> counted{0};
    for (qsizetype done = 1; done <= 40; ++done)
        counted.append(done);
    EXPECT_EQ(view.progress, counted);
    EXPECT_EQ(view.summaries, QList<qsizetype>{40});
    EXPECT_TRUE(view.messages.isEmpty());
    EXPECT_EQ(view.statusTexts.mid(view.statusTexts.size() - 2),
              QStringList({"Now submitting your site to the major FFA Networks",
                           "Now submitting your site to the major Search Engines"}));
    for (const QString &page : pages)
        EXPECT_TRUE(view.statusTexts.contains("resquest completed - " + page)) << page.toStdString();
}

// STOP! with eight requests out: nothing more starts, the eight end and are reported, then
// "Stoped"; no search-engine request and no summary.
TEST_F(ParallelRunTest, StopWithEightOutLetsThemEndAndStartsNoOther)
{
    // No reply may come before the eighth start: if page 1 ended early, page 2 could be started
    // and change the expected list.
    server.setFault("", {.delay = 150ms});
    // Pages 1 and 2 share a host, so the first eight started are pages 1 and 3 to 9.
    const QStringList pages = pagesOnHosts(40, [](int page) { return page == 2 ? 1 : page % 10; });
    run.setConnections(8);
    // Slots run in the order they were connected, so the fixture has already appended the position
    // when this one counts. Stop() is therefore called from inside the eighth start.
    QObject::connect(&run, &SubmissionRun::targetStarted, [this](qsizetype) {
        if (started.size() == 8)
            run.Stop();
    });
    std::size_t requestsAtStoped = 0;
    qsizetype progressAtStoped = -1;
    view.onMessage = [&](const QString &text) {
        if (text == "Stoped") {
            requestsAtStoped = ffaRequests().size();
            progressAtStoped = view.progress.last();
        }
    };

    run.start(view.fields, EngineList::fromAddresses(pages), TransferSettings{.timeoutSeconds = 10, .proxy = {}});
    ASSERT_TRUE(runEnded());
    // The condition is never true, so this waits the full 300 ms, twice the reply delay, to let a
    // request started by mistake show up.
    TestEnvironment::waitUntil([] { return false; }, 300ms);

    EXPECT_EQ(started, (QList<qsizetype>{1, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(view.messages, QStringList({"This might take a momment!", "Stoped"}));
    EXPECT_EQ(requestsAtStoped, 8u);
    EXPECT_EQ(progressAtStoped, 8);
    EXPECT_EQ(ffaRequests().size(), 8u);
    EXPECT_EQ(finished.size(), 8u);
    EXPECT_EQ(serviceRequests(), 0u);
    EXPECT_TRUE(view.summaries.isEmpty());
}

// The stored setting chooses the connections of a run that is not told otherwise.
TEST_F(ParallelRunTest, TheStoredSettingChoosesTheConnections)
{
    TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, "[run]\nconnections=4\n");
    server.setFault("", {.delay = 100ms});
    // Eight pages on eight hosts keep the one-request-per-host rule from limiting anything, so the
    // peak of 4 comes from the setting.
    run.start(view.fields, EngineList::fromAddresses(pagesOnHosts(8, [](int page) { return page; })),
              TransferSettings{.timeoutSeconds = 10, .proxy = {}});
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(mostAtOnce(ffaRequests()).first, 4);
    EXPECT_EQ(view.summaries, QList<qsizetype>{8});
}
