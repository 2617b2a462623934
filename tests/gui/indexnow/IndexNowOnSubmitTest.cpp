/*
 * Runs whole submissions through the main window and checks what the IndexNow tick adds to them on
 * the wire, in the history and in the summary. The fixture points the submission at a loopback
 * server with two pages, fills in the form, and answers each summary through a hook. tick() stores
 * the setting through the IndexNow window, submitAndWait() runs to the end, and sentSince() cuts
 * that run's requests out of the server's log. The unticked run is the baseline for the ticked
 * one, so both must run under the same conditions.
 */
#include "core/history/HistoryDatabase.h"
#include "core/history/RunHistory.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SummaryText.h"
#include "gui/indexnow/IndexNowWindow.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "sandbox/SandboxServer.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

const std::string SandboxKey = "0123456789abcdef0123456789abcdef";

// What identifies a request on the wire, for comparing two runs request for request.
struct Sent {
    std::string method;
    std::string path;
    // A vector of pairs keeps the order and repeats of headers, so a change in either shows up in
    // the comparison.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Compares all four members, so a single differing header makes two requests unequal.
    bool operator==(const Sent &) const = default;
};

class IndexNowOnSubmitWindow : public ::testing::Test
{
protected:
    // The members, main window included, are built before this body runs, so the files below are
    // written while the program's window already exists.
    IndexNowOnSubmitWindow()
    {
        EXPECT_TRUE(server.start());
        EXPECT_TRUE(server.serveIndexNowKey(SandboxKey));
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        // One address per line, ended by CR LF: page 1 becomes <base>/ffa/1/links.cgi.
        QByteArray database;
        for (int page = 1; page <= 2; ++page)
            database += QByteArray::fromStdString(server.baseUrl()) + "/ffa/" + QByteArray::number(page)
                        + "/links.cgi\r\n";
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", database);
        main.run().setPauseInterval(20ms);
        main.setFieldText("TxtPostTitle", "My Site");
        main.setFieldText("TxtPostUrl", QString::fromStdString(server.baseUrl()) + "/site/");
        main.setFieldText("TxtPostEmail", "me@mysite.test");
        main.setFieldText("Text6", "About my site");
        main.setFieldText("Combo1", "Personal");
        // Nobody is there to answer the summary, so the hook keeps its text and clicks its button.
        // The text is taken first, while the form is still up.
        All_Done::setShownHook([this](All_Done &summary) {
            summaries.append(summary.findChild<QPlainTextEdit *>("Text1")->toPlainText());
            summary.findChild<QPushButton *>("Command1")->click();
        });
    }

    // The hook is static and holds this fixture's pointer, so it must be cleared before the
    // fixture goes away.
    ~IndexNowOnSubmitWindow() override { All_Done::setShownHook({}); }

    // Through the IndexNow window, as a person sets it up.
    void tick(bool notify)
    {
        IndexNowWindow *window = shell.showIndexNow();
        window->findChild<QLineEdit *>("txtKey")->setText(QString::fromStdString(SandboxKey));
        window->findChild<QLineEdit *>("txtEndpoint")->setText(QString::fromStdString(server.baseUrl()) + "/indexnow");
        window->findChild<QCheckBox *>("chkOnSubmit")->setChecked(notify);
        window->findChild<QPushButton *>("cmdOK")->click();
        // Read back from the settings rather than from the box, so a run starts only after OK has
        // stored the choice.
        ASSERT_EQ(IndexNowSettings::read(TestEnvironment::locations()).onSubmit, notify);
    }

    // Opens the history anew on each call, to see what the program has written since. A history
    // that cannot be opened yet gives nullopt, which the waiting loops take as "not yet".
    std::optional<RunRecord> newestRun() const
    {
        const auto database = HistoryDatabase::open(TestEnvironment::locations().historyFile);
        if (!database)
            return std::nullopt;
        const auto runs = RunHistory(database.value()).runs(1);
        // Both a failed query and an empty list end as nullopt, so first() is never called on an
        // empty list.
        return runs && !runs.value().isEmpty() ? std::optional(runs.value().first()) : std::nullopt;
    }

    // Submits and waits for the summary and for what the history keeps of the answers after it.
    void submitAndWait(bool notified)
    {
        // Taken before the click, since the hook appends once for each summary. After one finished
        // run it is 1, and the wait below ends at 2.
        const qsizetype before = summaries.size();
        main.findChild<QPushButton *>("Command1")->click();
        // The summary alone is not enough, because the statuses are stored later. An unticked run
        // never gets an IndexNow status, so that is waited for only when notified is true.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            const auto run = newestRun();
            return summaries.size() == before + 1 && !main.run().isRunning() && run && run->searchEnginesStatus
                   && (!notified || run->indexNowStatus);
        }));
    }

    // The log covers the server's whole life, so the caller notes requestCount() before a run and
    // passes it here as the first index.
    std::vector<Sent> sentSince(std::size_t first) const
    {
        std::vector<Sent> sent;
        const auto requests = server.requests();
        for (std::size_t i = first; i < requests.size(); ++i)
            sent.push_back({requests[i].method, requests[i].path, requests[i].headers, requests[i].body});
        return sent;
    }

    MessageRecorder messages;
    SandboxServer server;
    Shell shell{TestEnvironment::locations()};
    // Initialised from shell, so it has to stay declared below it.
    FrmMain &main = *shell.showMain();
    QStringList summaries;
};

} // namespace

TEST_F(IndexNowOnSubmitWindow, ATickedRunSendsItsRequestsAsBeforeThenOneIndexNowPost)
{
    tick(false);
    // Noted after tick(), so that only the run's requests fall into the slice.
    const std::size_t uncheckedStart = server.requestCount();
    submitAndWait(false);
    const std::vector<Sent> unticked = sentSince(uncheckedStart);
    const RunRecord untickedRun = newestRun().value();

    // Ticked, but stopped: nothing goes to IndexNow.
    tick(true);
    // Holds the run at its first page long enough for the Stop button to be clicked.
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    // submitAndWait() does not fit here: it waits for a summary, and the stopped run adds none.
    main.findChild<QPushButton *>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return main.findChild<QPushButton *>("Command2")->isVisible(); }));
    main.findChild<QPushButton *>("Command2")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const auto run = newestRun();
        return !main.run().isRunning() && run && run->outcome == RunOutcome::Stopped;
    }));
    // The delay has no limit on its uses, so it is lifted before the run that is compared with the
    // baseline.
    server.clearFaults();
    const RunRecord stoppedRun = newestRun().value();

    // Noted once the stopped run is over, which keeps its requests out of the comparison.
    const std::size_t tickedStart = server.requestCount();
    submitAndWait(true);
    std::vector<Sent> ticked = sentSince(tickedStart);
    const RunRecord tickedRun = newestRun().value();

    // The run's own requests, exactly as without the box ticked; then the IndexNow post; the
    // sandbox's own fetch of the key file while it checks comes with it.
    ASSERT_EQ(ticked.size(), unticked.size() + 2);
    // The key fetch is logged after the post that caused it, so the two extras come off the end in
    // reverse: first the fetch, then the post.
    EXPECT_EQ(ticked.back().path, "/" + SandboxKey + ".txt");
    ticked.pop_back();
    const Sent indexNow = ticked.back();
    ticked.pop_back();
    EXPECT_EQ(ticked, unticked);
    EXPECT_EQ(indexNow.method, "POST");
    EXPECT_EQ(indexNow.path, "/indexnow");
    const std::string site = server.baseUrl() + "/site/";
    // Compared as exact text, so the order of the fields matters too. The list holds the submitted
    // site alone, not the pages it was submitted to.
    EXPECT_EQ(indexNow.body, R"({"host":"127.0.0.1","key":")" + SandboxKey + R"(","keyLocation":")" + server.baseUrl()
                                 + "/" + SandboxKey + R"(.txt","urlList":[")" + site + R"("]})");
    const auto contentType = std::find_if(indexNow.headers.begin(), indexNow.headers.end(),
                                          [](const auto &header) { return header.first == "Content-Type"; });
    ASSERT_NE(contentType, indexNow.headers.end());
    EXPECT_EQ(contentType->second, "application/json; charset=utf-8");
    // Nothing from the unticked or the stopped run reached the service.
    EXPECT_EQ(server.indexNowSubmissions().size(), 1u);

    // The service's answer is kept with the run it belongs to, here 202 and no error text.
    EXPECT_EQ(tickedRun.indexNowStatus, 202);
    EXPECT_TRUE(tickedRun.indexNowError.isEmpty());
    // Neither an unticked nor a stopped run may carry a status or an error, since nothing was sent
    // for them.
    for (const RunRecord &quiet : {untickedRun, stoppedRun}) {
        EXPECT_FALSE(quiet.indexNowStatus) << quiet.id;
        EXPECT_TRUE(quiet.indexNowError.isEmpty()) << quiet.id;
    }
    // The summary and the run's messages are those of every run.
    EXPECT_EQ(summaries, QStringList(2, SummaryText(2).replace("\r\n", "\n")));
    // One list for all three runs, compared letter for letter and in order; an extra message about
    // IndexNow would fail it.
    EXPECT_EQ(messages.texts(), QStringList({"This might take a momment!", "Stoped"}));
}
