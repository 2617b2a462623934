/*
 * Submits to a local sandbox server and compares what the server received with what the history
 * database holds afterwards. SetUp points the core's configuration at the sandbox; a test then
 * writes lot.vl, starts the run and waits with runEnded, and recorded polls the history until the
 * run's row is final. The id of a stopped run feeds RunTargets, whose kind and parent go to the
 * recording before the next start. Hooks on the view's progress stop a run at a chosen page, and
 * request counts taken before a start separate one run's traffic from what came earlier.
 */
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include "core/history/RunHistory.h"
#include "core/run/RequestBodies.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "core/storage/DataLocations.h"
#include "core/workflow/RunRecording.h"
#include "core/workflow/RunTargets.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxRequests.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

// The run's window, without a window: it answers every notice at once.
class QuietView : public SubmissionView
{
public:
    SiteDetails fields = sentDetails("Tea Garden", "http://tea.example/", "owner@tea.example", "Shopping",
                                     "Green and black teas");
    // Receives the number of pages done, which lets a test stop the run at an exact point; while
    // empty, progress is ignored.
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

class RunRecordingTest : public HistoryFixture
{
protected:
    // The run and the recording are constructed before this writes the files, and the port is not
    // settled until the server has started. The tests therefore rely on the settings being read
    // when a run starts.
    void SetUp() override
    {
        HistoryFixture::SetUp();
        ASSERT_TRUE(server.start());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        // Two seconds keeps the hanging page short beside the 30 seconds that runEnded allows.
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/settings.ini", "[inet]\ntimeout=2\n");
        run.setPauseInterval(10ms);
    }

    QString page(int number) const
    {
        return QString::fromStdString(server.baseUrl()) + "/ffa/" + QString::number(number) + "/links.cgi";
    }

    // Four pages: one accepts, one answers 404, one resets the connection, one hangs past the
    // time-out.
    void writeFourPageDatabase()
    {
        server.setFault("/ffa/2/links.cgi", {.status = 404});
        server.setFault("/ffa/3/links.cgi", {.resetMidResponse = true});
        server.setFault("/ffa/4/links.cgi", {.hang = true});
        QByteArray text;
        for (int number = 1; number <= 4; ++number)
            text += page(number).toUtf8() + "\r\n";
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", text);
    }

    bool runEnded()
    {
        return TestEnvironment::waitUntil([this] { return !run.isRunning(); }, 30s);
    }

    // Waits for the run's row to leave 'running' and the search-engine answer to be kept.
    RunRecord recorded(qint64 runId, bool withSearchEngines)
    {
        // A connection of the test's own, so the record is read back from the database and not
        // from the recording's memory.
        RunHistory history(openHistory());
        std::optional<RunRecord> found;
        // A failed read counts as not found yet and is tried again. If the wait gives up, the last
        // record seen is returned, and the caller's comparisons show how far it got.
        TestEnvironment::waitUntil([&] {
            const auto read = history.run(runId);
            found = read ? read.value() : std::nullopt;
            return found && found->outcome != RunOutcome::Running
                   && (!withSearchEngines || found->searchEnginesStatus.has_value());
        });
        // ASSERT_TRUE cannot be used in a function that returns a value, so a missing record is
        // noted here and an empty one returned in its place.
        EXPECT_TRUE(found.has_value());
        return found.value_or(RunRecord{});
    }

    // Takes the request count from before a run and gives the pages asked for since, in the order
    // the server lists them.
    QStringList ffaPathsSince(std::size_t first) const
    {
        QStringList paths;
        for (const std::string &path : SandboxRequests::pathsOf(SandboxRequests::toFfaPages(server, first)))
            paths.append(QString::fromStdString(path));
        return paths;
    }

    // Members are destroyed in reverse order: the recording goes before the run it was given, and
    // the run before its view and the server.
    SandboxServer server;
    QuietView view;
    SubmissionRun run{view, TestEnvironment::locations()};
    RunRecording recording{run, FrontEnd::Window, TestEnvironment::locations()};
};

} // namespace

TEST_F(RunRecordingTest, ARunKeepsItsDetailsAndEveryTargetsOutcome)
{
    writeFourPageDatabase();
    run.Submit();
    ASSERT_TRUE(runEnded());
    ASSERT_TRUE(recording.runId());
    const RunRecord record = recorded(*recording.runId(), true);

    EXPECT_EQ(record.outcome, RunOutcome::Completed);
    EXPECT_EQ(record.start.frontEnd, FrontEnd::Window);
    EXPECT_EQ(record.start.kind, RunKind::All);
    EXPECT_EQ(record.start.pages, 4);
    EXPECT_EQ(record.start.title, view.fields.title);
    EXPECT_EQ(record.start.url, view.fields.url);
    EXPECT_EQ(record.start.email, view.fields.email);
    EXPECT_EQ(record.start.category, view.fields.category);
    EXPECT_EQ(record.start.description, view.fields.description);
    // A SHA-256 digest is 256 bits, which makes 64 hexadecimal digits.
    EXPECT_EQ(record.start.databaseSha256.size(), 64);
    EXPECT_EQ(record.searchEnginesStatus, 200);
    // Page 1 is accepted and page 2 refused with its 404; the reset and the time-out both count as
    // failed. The extra parentheses keep the commas from splitting the macro's arguments.
    EXPECT_EQ((std::array{record.accepted, record.refused, record.failed}), (std::array<qint64, 3>{1, 1, 2}));

    // Reads the table with plain SQL, so the stored columns are checked without going through
    // RunHistory.
    const PlainSql sql(historyPath());
    const auto rows = sql.rows("SELECT position, address, state, http_status, error, name_lookup_ms, connect_ms, "
                               "first_byte_ms, total_ms FROM targets WHERE run_id = ? ORDER BY position",
                               {QVariant(*recording.runId())});
    ASSERT_EQ(rows.size(), 4);
    struct Expected {
        int state;
        QVariant status;
        bool error;
    };
    // Both answered pages have state 12, accepted or not, and http_status tells them apart. State
    // 11 goes with an error text and no status that can be relied on.
    const Expected expected[] = {{12, 200, false}, {12, 404, false}, {11, QVariant(), true}, {11, QVariant(), true}};
    for (int i = 0; i < 4; ++i) {
        const QVariantMap &row = rows[i];
        EXPECT_EQ(row["position"].toInt(), i + 1);
        EXPECT_EQ(row["address"].toString(), page(i + 1));
        EXPECT_EQ(row["state"].toInt(), expected[i].state) << i + 1;
        // A page that failed may have sent its status line before it went wrong.
        if (!expected[i].status.isNull()) {
            EXPECT_EQ(row["http_status"].toInt(), expected[i].status.toInt());
        }
        EXPECT_EQ(!row["error"].toString().isEmpty(), expected[i].error)
            << i + 1 << ": " << row["error"].toString().toStdString();
    }
    // The pages that answered went through every phase, in order.
    for (int i = 0; i < 2; ++i) {
        const QVariantMap &row = rows[i];
        EXPECT_FALSE(row["connect_ms"].isNull() || row["first_byte_ms"].isNull() || row["total_ms"].isNull()) << i + 1;
        EXPECT_LE(row["name_lookup_ms"].toDouble(), row["connect_ms"].toDouble());
        EXPECT_LE(row["connect_ms"].toDouble(), row["first_byte_ms"].toDouble());
        EXPECT_LE(row["first_byte_ms"].toDouble(), row["total_ms"].toDouble());
    }
    // Row 3 is page 4, the one that hangs, so its error has to speak of time and not be some other
    // failure.
    EXPECT_TRUE(
        rows[3]["error"].toString().contains(QRegularExpression("time", QRegularExpression::CaseInsensitiveOption)))
        << rows[3]["error"].toString().toStdString();
}

TEST_F(RunRecordingTest, AStoppedRunResumesWithTheRestAndResubmitsWhatWasNotAccepted)
{
    // Page 1 answers but is not accepted. With the stop after page 2, the run leaves one refused
    // page, one accepted page and two untried ones, which resume and notAccepted must tell apart.
    server.setFault("/ffa/1/links.cgi", {.status = 500});
    QByteArray text;
    for (int number = 1; number <= 4; ++number)
        text += page(number).toUtf8() + "\r\n";
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", text);
    // STOP! once the second page has answered.
    view.onProgress = [this](qsizetype done) {
        if (done == 2)
            run.Stop();
    };
    run.Submit();
    ASSERT_TRUE(runEnded());
    // The resumed run also has two pages, so a hook left in place could stop it at the same count.
    view.onProgress = nullptr;
    const qint64 stopped = *recording.runId();
    // Stopped before its list was finished, so no search-engine answer is waited for.
    const RunRecord stoppedRecord = recorded(stopped, false);
    EXPECT_EQ(stoppedRecord.outcome, RunOutcome::Stopped);
    EXPECT_EQ(stoppedRecord.tried(), 2);

    RunHistory history(openHistory());
    auto resume = RunTargets::resume(TestEnvironment::locations(), history, stopped);
    ASSERT_TRUE(resume) << resume.error().toStdString();
    // Has to come before start: the new row takes its kind and parent run from here. It also reads
    // the result before the targets are moved out of it.
    recording.setNextRun(resume.value().kind, resume.value().parentRun);
    std::size_t before = server.requests().size();
    // Unlike Submit, start is handed its details and targets, so neither the view nor lot.vl
    // decides what is sent.
    run.start(resume.value().details, std::move(resume.value().targets),
              TransferSettings::read(TestEnvironment::locations()));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(ffaPathsSince(before), QStringList({"/ffa/3/links.cgi", "/ffa/4/links.cgi"}));
    const RunRecord resumed = recorded(*recording.runId(), true);
    EXPECT_EQ(resumed.start.kind, RunKind::Resume);
    EXPECT_EQ(resumed.start.parentRun, stopped);
    EXPECT_EQ(resumed.start.pages, 2);
    // The targets came as a list and not from reading lot.vl, so the run has no database digest of
    // its own.
    EXPECT_TRUE(resumed.start.databaseSha256.isEmpty());

    // Asks about the first run again, not the resumed one. Page 2 was accepted and pages 3 and 4
    // were never tried in it, which leaves page 1 alone.
    auto resubmit = RunTargets::notAccepted(history, stopped);
    ASSERT_TRUE(resubmit) << resubmit.error().toStdString();
    recording.setNextRun(resubmit.value().kind, resubmit.value().parentRun);
    before = server.requests().size();
    run.start(resubmit.value().details, std::move(resubmit.value().targets),
              TransferSettings::read(TestEnvironment::locations()));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(ffaPathsSince(before), QStringList({"/ffa/1/links.cgi"}));
    const RunRecord resubmitted = recorded(*recording.runId(), true);
    EXPECT_EQ(resubmitted.start.kind, RunKind::NotAccepted);
    EXPECT_EQ(resubmitted.start.title, stoppedRecord.start.title);
    // The FFA record of a resubmit is the one the first run sent.
    EXPECT_EQ(server.requests()[before].body,
              BuildFfaBody(view.fields.title, view.fields.url, view.fields.category, view.fields.email).toStdString());

    // The recording's id now belongs to the resubmit, which ran to its end and so has nothing to
    // resume.
    const auto completedResume = RunTargets::resume(TestEnvironment::locations(), history, *recording.runId());
    EXPECT_FALSE(completedResume);
}

// lot.vl replaced by hand after a stopped run: the run kept what it read among the database
// versions, so it resumes with the rest of that; without the kept copy it cannot resume.
TEST_F(RunRecordingTest, ARunOverAChangedDatabaseResumesFromTheVersionItKept)
{
    // Holds back the first answer, so page 1 cannot be done before the stop takes effect.
    server.setFault("/ffa/1/links.cgi", {.delay = 200ms});
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                               page(1).toUtf8() + "\r\n" + page(2).toUtf8() + "\r\n");
    view.onProgress = [this](qsizetype done) {
        if (done == 0)
            run.Stop();
    };
    run.Submit();
    ASSERT_TRUE(runEnded());
    const qint64 stopped = *recording.runId();
    const RunRecord stoppedRecord = recorded(stopped, false);
    // Replaced after the stopped row is final, so the digest in the record still belongs to the
    // two-page list.
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", page(3).toUtf8() + "\r\n");

    RunHistory history(openHistory());
    const auto resume = RunTargets::resume(TestEnvironment::locations(), history, stopped);
    ASSERT_TRUE(resume) << resume.error().toStdString();
    // Stopped before its first request: the rest is all of what it read, not the new lot.vl.
    ASSERT_EQ(resume.value().targets.size(), 2);
    EXPECT_EQ(resume.value().targets.at(0), page(1));
    EXPECT_EQ(resume.value().targets.at(1), page(2));

    // The kept copy is found by the digest in the record. With it gone, the one list left is the
    // new lot.vl, whose contents no longer match, and resuming has to fail with a reason.
    ASSERT_TRUE(QFile::remove(TestEnvironment::locations().versionFile(stoppedRecord.start.databaseSha256)));
    const auto withoutCopy = RunTargets::resume(TestEnvironment::locations(), history, stopped);
    ASSERT_FALSE(withoutCopy);
    EXPECT_TRUE(withoutCopy.error().contains("changed")) << withoutCopy.error().toStdString();
}

namespace {

// Has to stand above NotifyCases, which copies it: both are initialised at run time, in the order
// of their definitions.
const QByteArray SandboxKey = "0123456789abcdef0123456789abcdef";

// One row of settings and site address with the notice expected from it. The status and error are
// those of the history record, while sent is judged by the requests the server saw.
struct NotifyCase {
    const char *name;
    // The [indexnow] entries; the endpoint is the test server's.
    QByteArray entries;
    // The site address, after the test server's base when it starts with "/".
    QString address;
    bool stopAtFirstPage;
    bool sent;
    std::optional<int> status;
    bool error;
};

// An address with a scheme IndexNow does not take leaves an error without any request. Unticked,
// without a key or stopped, the run leaves neither status nor error.
const NotifyCase NotifyCases[] = {
    {"ticked", "onsubmit=1\nkey=" + SandboxKey, "/tea/", false, true, 202, false},
    {"unticked", "onsubmit=0\nkey=" + SandboxKey, "/tea/", false, false, std::nullopt, false},
    {"no key", "onsubmit=1\nkey=", "/tea/", false, false, std::nullopt, false},
    {"address IndexNow refuses", "onsubmit=1\nkey=" + SandboxKey, "ftp://tea.example/", false, false, std::nullopt,
     true},
    {"stopped run", "onsubmit=1\nkey=" + SandboxKey, "/tea/", true, false, std::nullopt, false},
};

} // namespace

TEST_F(RunRecordingTest, ACompletedRunNotifiesIndexNowAfterTheSearchEnginesWhenTheSettingsAskForIt)
{
    ASSERT_TRUE(server.serveIndexNowKey(SandboxKey.toStdString()));
    const QString base = QString::fromStdString(server.baseUrl());
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                               (page(1) + "\r\n" + page(2) + "\r\n").toUtf8());
    for (const NotifyCase &c : NotifyCases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, so the time-out from SetUp has to be repeated here.
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/settings.ini",
                                   "[inet]\ntimeout=2\n[indexnow]\nendpoint=" + base.toUtf8() + "/indexnow\n"
                                       + c.entries + "\n");
        // "/tea/" becomes a page under the sandbox's own address, while the ftp address is used as
        // it stands.
        view.fields.url = c.address.startsWith('/') ? base + c.address : c.address;
        // Holds a reference to the current case, so it is cleared once the run has ended, before
        // the loop moves on.
        view.onProgress = [&](qsizetype done) {
            if (c.stopAtFirstPage && done == 1)
                run.Stop();
        };
        const std::size_t before = server.requestCount();
        const std::size_t notifiedBefore = server.indexNowSubmissions().size();
        run.Submit();
        ASSERT_TRUE(runEnded());
        view.onProgress = nullptr;
        const qint64 runId = recording.runId().value_or(0);
        // Once the search-engine answer is in and nothing is pending, nothing more is sent.
        RunHistory history(openHistory());
        std::optional<RunRecord> record;
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            const auto read = history.run(runId);
            record = read ? read.value() : std::nullopt;
            const bool answered = c.stopAtFirstPage || (record && record->searchEnginesStatus);
            // Cases that expect neither status nor error have nothing to wait for in the record;
            // for them the pending check below is what shows that no notice is still under way.
            const bool notified = !(c.sent || c.error)
                                  || (record && (record->indexNowStatus || !record->indexNowError.isEmpty()));
            return record && record->outcome != RunOutcome::Running && answered && notified
                   && !recording.indexNow().isPending();
        }));

        const auto requests = server.requests();
        // The server's own fetch of the key file, while it checks the submission, is no request of the run.
        const std::string keyFile = "/" + SandboxKey.toStdString() + ".txt";
        std::optional<std::size_t> searchEngines;
        std::vector<std::size_t> indexNow;
        std::size_t last = 0;
        for (std::size_t i = before; i < requests.size(); ++i) {
            // The key file may be fetched after the notice has arrived, and counting it would hide
            // that the notice was the run's last request.
            if (requests[i].path != keyFile)
                last = i;
            if (requests[i].path == "/cgi-bin/submit/sitesubmitter.cgi")
                searchEngines = i;
            if (requests[i].path == "/indexnow")
                indexNow.push_back(i);
        }
        // For the cases that send nothing this is the real check: no request may have reached the
        // endpoint.
        ASSERT_EQ(indexNow.size(), c.sent ? 1U : 0U);
        EXPECT_EQ(record->indexNowStatus, c.status);
        EXPECT_EQ(!record->indexNowError.isEmpty(), c.error) << record->indexNowError.toStdString();
        if (!c.sent)
            continue;
        // Exactly one, the last request of the run, begun after the search-engine answer.
        ASSERT_TRUE(searchEngines);
        EXPECT_EQ(indexNow.front(), last);
        // The order in the list would also hold for overlapping requests; the times show that the
        // answer was complete before the notice began.
        EXPECT_GE(requests[indexNow.front()].started, requests[*searchEngines].ended);
        const auto notified = server.indexNowSubmissions();
        // The server keeps the notices of earlier cases, so the count must grow by one, and the
        // newest is at the back.
        ASSERT_EQ(notified.size(), notifiedBefore + 1);
        const SandboxIndexNow::Received &received = notified.back();
        // The host goes without its port, while the key location below carries the server's full
        // base address.
        EXPECT_EQ(received.host, "127.0.0.1");
        EXPECT_EQ(received.key, SandboxKey.toStdString());
        EXPECT_EQ(received.keyLocation, server.baseUrl() + "/" + SandboxKey.toStdString() + ".txt");
        EXPECT_EQ(received.urls, std::vector<std::string>{view.fields.url.toStdString()});
    }
}
