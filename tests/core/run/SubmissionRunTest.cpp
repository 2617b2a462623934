/*
 * Drives a complete submission run against a local sandbox server and checks what was sent, in
 * what order, and what the view was told. A test writes a database of page addresses, calls Submit
 * and runs the event loop until the run reports that it has ended. The recording view keeps
 * everything shown, and its two hooks let a test act in the middle of a run, for example by
 * calling Stop or by rewriting a file. Results are then read from both sides: the server's request
 * list and the view's lists. The request to the submission service goes out after the pages and
 * can outlast the run, so tests that read it wait for it separately.
 */
#include "core/run/SubmissionRun.h"
#include "core/run/RequestBodies.h"
#include "core/run/SubmissionView.h"
#include "core/run/SummaryText.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxEndpoints.h"
#include "support/SandboxRequests.h"
#include "support/SentDetails.h"
#include "support/SilentListener.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using TestEnvironment::writeFile;

namespace {

// Stands in for the main window: remembers what the run showed, in order.
class RecordingView : public SubmissionView
{
public:
    // The ampersand, equals sign and question mark have a meaning of their own in form bodies and
    // addresses, so the body comparisons cover values that contain separators.
    SiteDetails fields = sentDetails("Tom & Jerry = fun", "http://mysite.test/?a=1", "me@mysite.test", "Entertainment",
                                     "All about cartoons");
    QString caption = QStringLiteral("Velocast");
    bool running = false;
    QString status;
    // -1 means that setProgress has not been called yet, which 0 could not tell apart from a run
    // that has just begun.
    qsizetype progress = -1;
    qsizetype maximum = -1;
    QStringList statusTexts;
    QStringList messages;
    QList<qsizetype> summaries;
    // Both hooks run synchronously inside the view's setters, so a test can call Stop or change
    // files at an exact point of the run. An empty hook is skipped.
    std::function<void(const QString &)> onStatus;
    std::function<void(const QString &)> onMessage;

    // Picks the failed requests out of the status history by their "error " prefix, keeping the
    // order in which they were shown.
    QStringList errorTexts() const
    {
        QStringList errors;
        for (const QString &text : statusTexts) {
            if (text.startsWith("error "))
                errors.append(text);
        }
        return errors;
    }

    SiteDetails siteDetails() const override { return fields; }
    void setCaption(const QString &text) override { caption = text; }
    void setRunning(bool on) override { running = on; }
    // The text is stored before the hook runs, so a hook that looks at the view already finds the
    // new status in it.
    void setStatusText(const QString &text) override
    {
        status = text;
        statusTexts.append(text);
        if (onStatus)
            onStatus(text);
    }
    void setProgress(qsizetype value, qsizetype max) override
    {
        progress = value;
        maximum = max;
    }
    // The message is appended before the hook is called, so inside onMessage the list already ends
    // with the text being shown. The run gets control back only when the hook returns, which lets
    // a test hold a message open like a modal box.
    void showMessage(const QString &text) override
    {
        messages.append(text);
        if (onMessage)
            onMessage(text);
    }
    void showSummary(qsizetype pageCount) override { summaries.append(pageCount); }
};

// Gives each test its own server, view and run, with a pause of 20 ms so that the timed steps pass
// quickly.
class SubmissionRunTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the run exists before endpoints.conf is
    // written; it has to read the service's host later, when a run starts. EXPECT is used because
    // a constructor cannot contain the ASSERT macros, which return from the function.
    SubmissionRunTest()
    {
        EXPECT_TRUE(server.start());
        writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                  "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        run.setPauseInterval(20ms);
    }

    // Holds the port of the running server, so the result is of use only after start() has
    // succeeded.
    QString pageAddress(int page) const
    {
        return QString::fromStdString(server.baseUrl()) + "/ffa/" + QString::number(page) + "/links.cgi";
    }

    // A database of the given pages of the test server.
    void writeDatabase(std::initializer_list<int> pages)
    {
        // Each address ends in CRLF and the pages keep the order given, repeats included; the
        // order of the requests is checked against it.
        QByteArray text;
        for (int page : pages)
            text += pageAddress(page).toUtf8() + "\r\n";
        writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", text);
    }

    // Waits up to 20 seconds for the run to end. This covers the pages and the closing steps, but
    // the request to the submission service may still be on its way when it returns true.
    bool finished()
    {
        return TestEnvironment::waitUntil([this] { return !run.isRunning(); }, 20s);
    }

    std::vector<SandboxServer::Request> ffaRequests() const { return SandboxRequests::toFfaPages(server); }

    std::vector<SandboxServer::Request> serviceRequests() const { return SandboxRequests::toSubmissionService(server); }

    // The order of these members matters: the run is built with a reference to the view, so the
    // view must come first. Destruction goes the other way, and the run is gone before the view
    // and the server.
    SandboxServer server;
    RecordingView view;
    SubmissionRun run{view, TestEnvironment::locations()};
};

} // namespace

TEST_F(SubmissionRunTest, PostsToEveryPageInFileOrderOneAtATimeThenToTheService)
{
    // The pages are neither sorted nor consecutive, so sending them in numeric order would show up
    // as a wrong path.
    writeDatabase({3, 1, 2, 5});
    run.Submit();
    EXPECT_TRUE(view.running);
    EXPECT_EQ(view.caption, view.fields.title);
    ASSERT_TRUE(finished());
    // The run is already over here, but its last request may not have reached the server yet.
    // Reading serviceRequests().front() without this wait could touch an empty vector.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return serviceRequests().size() == 1; }));

    const auto posts = ffaRequests();
    ASSERT_EQ(posts.size(), 4u);
    const std::string expectedBody =
        BuildFfaBody(view.fields.title, view.fields.url, view.fields.category, view.fields.email).toStdString();
    const char *const paths[] = {"/ffa/3/links.cgi", "/ffa/1/links.cgi", "/ffa/2/links.cgi", "/ffa/5/links.cgi"};
    for (std::size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].method, "POST");
        EXPECT_EQ(posts[i].path, paths[i]);
        EXPECT_EQ(posts[i].body, expectedBody);
        EXPECT_EQ(posts[i].header("Content-Type"), "application/x-www-form-urlencoded");
        if (i > 0) {
            // A request may start only once the one before it has ended, so comparing neighbours
            // is enough to show that no two of the four overlap.
            EXPECT_LE(posts[i - 1].ended, posts[i].started) << "requests " << i - 1 << " and " << i << " overlap";
        }
    }
    const auto service = serviceRequests().front();
    EXPECT_EQ(service.method, "POST");
    EXPECT_EQ(service.body, BuildEngineBody(view.fields.url, view.fields.email).toStdString());
    EXPECT_EQ(service.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_LE(posts.back().ended, service.started);

    // Progress counts pages only: four pages give 4 of 4, and the request to the service does not
    // add a fifth step.
    EXPECT_EQ(view.progress, 4);
    EXPECT_EQ(view.maximum, 4);
    EXPECT_EQ(run.PageCount(), 4);
    EXPECT_EQ(view.summaries, QList<qsizetype>{4});
    EXPECT_FALSE(view.running);
    EXPECT_EQ(view.caption, "Velocast");
    EXPECT_TRUE(view.messages.isEmpty());
    EXPECT_TRUE(view.statusTexts.contains("resquest completed - " + pageAddress(5)));
    // Takes the last two texts, so nothing may be shown after the two closing lines, not even a
    // report about the request to the service.
    EXPECT_EQ(view.statusTexts.mid(view.statusTexts.size() - 2),
              QStringList({"Now submitting your site to the major FFA Networks",
                           "Now submitting your site to the major Search Engines"}));
}

TEST_F(SubmissionRunTest, StopDuringARequestEndsTheRunBeforeTheNext)
{
    writeDatabase({1, 2, 3, 4});
    // The delay keeps the second request open for a while after Stop, so the test can tell waiting
    // for it from cutting it off.
    server.setFault("/ffa/2/links.cgi", {.delay = 300ms});
    view.onStatus = [this](const QString &text) {
        if (text == "sending a request to " + pageAddress(2))
            run.Stop();
    };
    // These two are captured at the moment "Stoped" appears. The values 2 and 2 show that the
    // second request had already ended and been counted by then, which the totals read after the
    // run could not prove.
    qsizetype progressAtStoped = -1;
    std::size_t requestsAtStoped = 0;
    view.onMessage = [&](const QString &text) {
        if (text == "Stoped") {
            progressAtStoped = view.progress;
            requestsAtStoped = ffaRequests().size();
        }
    };

    run.Submit();
    ASSERT_TRUE(finished());
    // Gives a step that is still queued the chance to run, so that a third request would be seen
    // by the counts below.
    QCoreApplication::processEvents();

    EXPECT_EQ(view.messages, QStringList({"This might take a momment!", "Stoped"}));
    EXPECT_EQ(progressAtStoped, 2);
    EXPECT_EQ(requestsAtStoped, 2u);
    EXPECT_EQ(ffaRequests().size(), 2u);
    EXPECT_TRUE(serviceRequests().empty());
    EXPECT_TRUE(view.summaries.isEmpty());
    EXPECT_FALSE(view.running);
    EXPECT_EQ(view.caption, "Velocast");
}

// With no page left to hold back, a stop during the last request has nothing to prevent: the
// notice appears, but the run goes on to its summary of 2 and "Stoped" is not shown.
TEST_F(SubmissionRunTest, StopDuringTheLastRequestStillCompletes)
{
    writeDatabase({1, 2});
    server.setFault("/ffa/2/links.cgi", {.delay = 200ms});
    view.onStatus = [this](const QString &text) {
        if (text == "sending a request to " + pageAddress(2))
            run.Stop();
    };

    run.Submit();
    ASSERT_TRUE(finished());

    EXPECT_EQ(view.messages, QStringList{"This might take a momment!"});
    EXPECT_EQ(view.summaries, QList<qsizetype>{2});
    EXPECT_EQ(ffaRequests().size(), 2u);
}

// The command line's stop is a stop on the last page too: no search-engine request, no summary.
TEST_F(SubmissionRunTest, StopDuringTheLastRequestStopsWhenStopsBeforeClosing)
{
    writeDatabase({1, 2});
    server.setFault("/ffa/2/links.cgi", {.delay = 200ms});
    run.setStopBeforeClosing(true);
    view.onStatus = [this](const QString &text) {
        if (text == "sending a request to " + pageAddress(2))
            run.Stop();
    };

    run.Submit();
    ASSERT_TRUE(finished());

    EXPECT_EQ(view.messages, (QStringList{"This might take a momment!", "Stoped"}));
    EXPECT_TRUE(view.summaries.isEmpty());
    // The page that was out when Stop came is still waited for and counted, so progress reaches 2
    // of 2 although the run ends as stopped.
    EXPECT_EQ(view.progress, 2);
    EXPECT_EQ(ffaRequests().size(), 2u);
    EXPECT_TRUE(serviceRequests().empty());
}

// Without pauses (the command line, the benchmarks) each pause is one tick and the timer then
// rests: a timer ticking at no interval would keep the event loop from ever sleeping.
TEST_F(SubmissionRunTest, WithoutPausesThePauseTimerRestsAfterTheRun)
{
    writeDatabase({1});
    run.setPauseInterval(0ms);
    int ticks = 0;
    // Counts the timer's ticks from outside, next to the run's own handling of the same signal.
    QObject::connect(&run.Timer2(), &QTimer::timeout, [&ticks] { ++ticks; });
    run.Submit();
    ASSERT_TRUE(finished());
    EXPECT_EQ(view.summaries, QList<qsizetype>{1});
    // A run over one page takes exactly two ticks when the interval is zero. More would mean that
    // the timer went on repeating between the steps.
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(run.Timer2().isActive());
    // The condition is never met, so this simply lets the event loop turn for 200 ms. A timer left
    // active at interval 0 would tick many times in that span and push the count past 2.
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(ticks, 2);
}

// Uses no fixture, because each case needs a new server, view and run. They are built inside the
// loop and torn down in reverse order at the end of each pass.
TEST(SubmissionRunStopNotice, IsReadBeforeTheRunGoesOn)
{
    // The notice stays on screen like a modal box: its loop delivers the transfer's reports
    // and the timer's ticks until the person dismisses it.
    struct Case {
        const char *when;
        QString stopAtStatus;
        // Tells when the person closes the notice. The ticks are counted from the moment it
        // opened, not from the start of the run.
        std::function<bool(const RecordingView &, int ticks)> dismissWhen;
        QStringList messages;
        qsizetype summaries;
        // Used twice: as the number of requests the server may have seen while the notice is open,
        // and as the page part of the final total.
        std::size_t ffaRequests;
        std::size_t serviceRequests;
    };
    // In the first case page 1 finishes behind the open notice, and only then may "Stoped" follow,
    // so page 2 is not requested. In the second case both pages are done, so the run completes
    // with one summary and one service request, but neither may come while the notice is up.
    const Case cases[] = {
        {"during the first request",
         "sending a request to ",
         [](const RecordingView &view, int) { return view.progress == 1; },
         {"This might take a momment!", "Stoped"},
         0,
         1,
         0},
        {"during the closing pauses",
         "Now submitting your site to the major FFA Networks",
         [](const RecordingView &, int ticks) { return ticks >= 3; },
         {"This might take a momment!"},
         1,
         2,
         1},
    };
    for (const Case &c : cases) {
        SandboxServer server;
        ASSERT_TRUE(server.start());
        writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                  "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                  QByteArray::fromStdString(server.baseUrl()) + "/ffa/1/links.cgi\r\n"
                      + QByteArray::fromStdString(server.baseUrl()) + "/ffa/2/links.cgi\r\n");
        // Keeps the first request out long enough for the queued Stop to arrive while it is still
        // in progress.
        server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
        RecordingView view;
        SubmissionRun run{view, TestEnvironment::locations()};
        run.setPauseInterval(20ms);
        int ticks = 0;
        QObject::connect(&run.Timer2(), &QTimer::timeout, [&ticks] { ++ticks; });
        bool stopped = false;
        view.onStatus = [&](const QString &text) {
            // The first case's prefix matches the status line of any page, so the flag makes sure
            // that Stop is pressed once only.
            if (stopped || !text.startsWith(c.stopAtStatus))
                return;
            // STOP! is pressed from the event loop, as a click arrives.
            stopped = true;
            // Passing the run as context ties the call to its lifetime: if the run is destroyed
            // first, the queued Stop is dropped.
            QTimer::singleShot(0, &run, [&run] { run.Stop(); });
        };
        int open = 0;
        int mostOpen = 0;
        QStringList shownWhileNoticeOpen;
        std::size_t requestsWhileNoticeOpen = 0;
        view.onMessage = [&](const QString &text) {
            // Counts how many messages are open at once. A message shown from within the notice's
            // own event loop would enter this hook a second time and raise the maximum to 2.
            mostOpen = std::max(mostOpen, ++open);
            if (text == "This might take a momment!") {
                // The notice itself is already in the list at this point, so mid(before) later
                // returns only what was added on top of it.
                const qsizetype before = view.messages.size();
                const int ticksBefore = ticks;
                EXPECT_TRUE(TestEnvironment::waitUntil([&] { return c.dismissWhen(view, ticks - ticksBefore); }))
                    << c.when;
                // The queued next step gets its turn before the notice goes.
                for (int round = 0; round < 3; ++round)
                    QCoreApplication::processEvents();
                shownWhileNoticeOpen = view.messages.mid(before);
                if (!view.summaries.isEmpty())
                    shownWhileNoticeOpen.append("summary");
                // Counts every request the server has received, the one to the service included.
                // In the second case it must therefore still be 2 here and reach 3 only after the
                // notice has closed.
                requestsWhileNoticeOpen = server.requestCount();
            }
            --open;
        };

        run.Submit();
        ASSERT_TRUE(TestEnvironment::waitUntil([&run] { return !run.isRunning(); }, 20s)) << c.when;
        // The service request can arrive after the run has ended, so the total is waited for: 1 +
        // 0 in the first case, 2 + 1 in the second.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            return server.requestCount() == c.ffaRequests + c.serviceRequests;
        })) << c.when;

        EXPECT_EQ(mostOpen, 1) << c.when;
        EXPECT_TRUE(shownWhileNoticeOpen.isEmpty()) << c.when << ": " << shownWhileNoticeOpen.join(", ").toStdString();
        EXPECT_EQ(requestsWhileNoticeOpen, c.ffaRequests) << c.when << ": no request starts while the notice is open";
        EXPECT_EQ(view.messages, c.messages) << c.when;
        EXPECT_EQ(view.summaries.size(), c.summaries) << c.when;
        EXPECT_FALSE(view.running) << c.when;
    }
}

TEST_F(SubmissionRunTest, EveryRequestSendsTheDetailsThatSubmitAccepted)
{
    writeDatabase({1, 2});
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    server.setFault("/ffa/2/links.cgi", {.delay = 300ms});
    // A copy taken before Submit, since the hook below overwrites the view's fields during the
    // run.
    const SiteDetails submitted = view.fields;
    // File "New" or "Open" while the first request is out changes the fields.
    view.onStatus = [this](const QString &text) {
        // The new details lack an address and an email. If the run asked the view again for page 2
        // or for the service, the bodies compared below would differ.
        if (text == "sending a request to " + pageAddress(1))
            view.fields = sentDetails("Other title", "", "", "Business", "Other description");
    };

    run.Submit();
    ASSERT_TRUE(finished());
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return serviceRequests().size() == 1; }));

    const std::string ffaBody = BuildFfaBody(submitted.title, submitted.url, submitted.category, submitted.email)
                                    .toStdString();
    const auto posts = ffaRequests();
    ASSERT_EQ(posts.size(), 2u);
    for (const auto &post : posts)
        EXPECT_EQ(post.body, ffaBody) << post.path;
    EXPECT_EQ(serviceRequests()[0].body, BuildEngineBody(submitted.url, submitted.email).toStdString());
}

TEST_F(SubmissionRunTest, EveryRequestFailingStillCompletesWithTheSummary)
{
    // Starting a server and stopping it again yields an address with a port that was just in use
    // but no longer has a listener, so each connection attempt fails.
    SandboxServer gone;
    ASSERT_TRUE(gone.start());
    const QString base = QString::fromStdString(gone.baseUrl());
    gone.stop();
    QByteArray database;
    for (int page = 1; page <= 3; ++page)
        database += base.toUtf8() + "/ffa/" + QByteArray::number(page) + "/links.cgi\r\n";
    writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", database);
    writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
              "SubmissionHost=" + base.mid(7).toUtf8() + "\n");

    run.Submit();
    ASSERT_TRUE(finished());

    const QStringList errors = view.errorTexts();
    // One error line for each page. The request to the service, which has no listener either, has
    // added none by this point.
    EXPECT_EQ(errors.size(), 3) << errors.join(" | ").toStdString();
    EXPECT_EQ(view.progress, 3);
    EXPECT_EQ(view.summaries, QList<qsizetype>{3});
}

TEST_F(SubmissionRunTest, EntriesThatCannotBeStartedFailAndTheRunGoesOn)
{
    // Every entry but the last two names the listener's port; nothing may connect to it.
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    const QByteArray silent = "127.0.0.1:" + QByteArray::number(listener.port());
    const QByteArray notWeb = "error 1 The address is not a web address (http:// or https://)";
    // The entries are byte arrays because one of them contains a NUL, which a plain C string would
    // end at.
    const struct {
        QByteArray entry;
        QByteArray status;
    } entries[] = {
        {"mailto:x@" + silent, notWeb},
        {silent + "/x", notWeb},
        {"//" + silent + "/", notWeb},
        {"ftp://" + silent + "/", notWeb},
        {"file:///etc/hostname", notWeb},
        // Cut at its NUL, it would be an address of the listener.
        {"http://" + silent + QByteArray("/a\0/x", 6), "error 3 The address holds a NUL character"},
        {pageAddress(2).replace("http://", "HTTP://").toUtf8(), "resquest completed - "},
        {pageAddress(1).toUtf8(), "resquest completed - "},
    };
    // The blank first line is an entry as well and fails like the others. It makes 9 outcomes out
    // of the 8 listed entries and shifts each index by one, so entries[i] belongs to outcomes[i +
    // 1].
    QByteArray database = "\r\n";
    for (const auto &entry : entries)
        database += entry.entry + "\r\n";
    writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", database);
    QList<TransferOutcome> outcomes;
    QObject::connect(&run, &SubmissionRun::targetFinished,
                     [&](qsizetype, const QString &, const TransferOutcome &outcome) { outcomes.append(outcome); });

    run.Submit();
    ASSERT_TRUE(finished());

    const QStringList errors = view.errorTexts();
    // Seven errors: the blank line and the six unusable entries. These are asserted because the
    // loop below indexes both lists.
    ASSERT_EQ(errors.size(), 7) << errors.join(" | ").toStdString();
    ASSERT_EQ(outcomes.size(), 9);
    for (qsizetype i = 0; i < qsizetype(std::size(entries)); ++i) {
        SCOPED_TRACE(entries[i].entry.toStdString());
        EXPECT_EQ(outcomes[i + 1].state, entries[i].status.startsWith("error") ? icError : icResponseCompleted);
        // The unusable entries come before the two good ones, so errors[i + 1] matches entries[i]
        // for i from 0 to 5. For the last two entries the index would lie past the end.
        if (i + 1 < errors.size()) {
            EXPECT_EQ(errors[i + 1], entries[i].status);
        }
    }
    // A name lookup for the two web addresses only.
    const QStringList lookups = view.statusTexts.filter(
        QRegularExpression(QStringLiteral("^looking up ip address of ")));
    EXPECT_EQ(lookups, (QStringList{QStringLiteral("looking up ip address of ") + entries[6].entry,
                                    QStringLiteral("looking up ip address of ") + pageAddress(1)}));
    EXPECT_EQ(listener.takeConnections(), 0);
    const auto posts = ffaRequests();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].path, "/ffa/2/links.cgi");
    EXPECT_EQ(posts[1].path, "/ffa/1/links.cgi");
    // All nine entries move the progress on, whether a request was started for them or not.
    EXPECT_EQ(view.progress, 9);
    EXPECT_EQ(view.summaries, QList<qsizetype>{9});
}

TEST_F(SubmissionRunTest, EachRunReadsTheDatabaseAfresh)
{
    writeDatabase({1, 2});
    run.Submit();
    ASSERT_TRUE(finished());
    writeDatabase({7, 8, 9});
    run.Submit();
    ASSERT_TRUE(finished());

    std::vector<std::string> paths;
    for (const auto &request : ffaRequests())
        paths.push_back(request.path);
    // The server's list spans both runs, so it holds the two pages of the first database followed
    // by the three of the second. A list kept from the first run would repeat pages 1 and 2.
    EXPECT_EQ(paths, (std::vector<std::string>{"/ffa/1/links.cgi", "/ffa/2/links.cgi", "/ffa/7/links.cgi",
                                               "/ffa/8/links.cgi", "/ffa/9/links.cgi"}));
    EXPECT_EQ(view.summaries, (QList<qsizetype>{2, 3}));
}

// Editors, cp and shell redirects write lot.vl in place, on the same inode; a download
// replaces it whole. Either way the run goes on with what it read at its start.
TEST_F(SubmissionRunTest, ADatabaseRewrittenInPlaceAndCutShortDuringARunChangesNothingOfTheRun)
{
    const QString path = TestEnvironment::dataHome() + "/velocast3/lot.vl";
    writeDatabase({1, 2, 3, 4});
    // Returns the file's inode number, or 0 if it cannot be read. The number stays the same when a
    // file is rewritten in place and serves below to show that no new file took its place.
    const auto inode = [&] {
        struct stat info {
        };
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t original = inode();
    int requestsEnded = 0;
    view.onStatus = [&](const QString &text) {
        // Only the line that ends a request counts, completed or failed, so the two changes to the
        // file fall between requests of the running list.
        if (!text.startsWith("resquest completed - ") && !text.startsWith("error "))
            return;
        ++requestsEnded;
        QFile file(path);
        if (requestsEnded == 1) {
            // Other pages, and shorter lines, so that old offsets land inside other addresses.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("http://127.0.0.1:1/9\r\nhttp://127.0.0.1:1/8\r\n");
        } else if (requestsEnded == 2) {
            // Cuts the file to nothing while pages 3 and 4 are still to come. A run that went back
            // to the file for them would find no data.
            ASSERT_TRUE(file.resize(0));
        }
    };

    run.Submit();
    ASSERT_TRUE(finished());

    // Confirms that the test did what it set out to do: the file was changed in place, and the
    // size of 0 below shows that the final cut happened too.
    EXPECT_EQ(inode(), original);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    std::vector<std::string> paths;
    for (const auto &request : ffaRequests())
        paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/ffa/1/links.cgi", "/ffa/2/links.cgi", "/ffa/3/links.cgi",
                                               "/ffa/4/links.cgi"}));
    EXPECT_TRUE(view.errorTexts().isEmpty()) << view.errorTexts().join(" | ").toStdString();
    EXPECT_TRUE(view.statusTexts.contains("resquest completed - " + pageAddress(4)));
    EXPECT_EQ(run.PageCount(), 4);
    EXPECT_EQ(view.summaries, QList<qsizetype>{4});
}

TEST_F(SubmissionRunTest, RefusedDetailsLeaveTheTitleInTheCaptionAndSendNothing)
{
    writeDatabase({1});
    // Only the email is missing, so the caption already carries the title when the refusal comes:
    // it is set before the details are accepted and is not put back.
    view.fields.email.clear();
    run.Submit();
    EXPECT_EQ(view.messages, QStringList{"You Forgot Your Email"});
    EXPECT_EQ(view.caption, view.fields.title);
    EXPECT_FALSE(view.running);
    EXPECT_FALSE(run.isRunning());

    // Now title and email are both empty, and the message names the title, so the title is checked
    // first.
    view.fields.title.clear();
    run.Submit();
    EXPECT_EQ(view.messages.last(), "You Forgot Your Title!");
    EXPECT_EQ(view.caption, "");
    // Runs whatever might have been queued, so that a request started late would be included in
    // the count of 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SubmissionRunTest, AMissingOrEmptyDatabaseIsExplainedAndNothingIsSent)
{
    // The fixture writes no database, so this call meets a missing file and the next one an empty
    // file; both must give the same explanation.
    run.Submit();
    writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", "");
    run.Submit();

    ASSERT_EQ(view.messages.size(), 2);
    for (const QString &message : view.messages) {
        EXPECT_TRUE(message.contains("engine database is missing or empty")) << message.toStdString();
        EXPECT_TRUE(message.contains("Update Database"));
        EXPECT_TRUE(message.endsWith("Or import a list of your own with \"Import…\" in the Engine Database window."))
            << message.toStdString();
    }
    EXPECT_FALSE(view.running);
    EXPECT_FALSE(run.isRunning());
    // Unlike refused details, a database without entries leaves the program's name in the caption.
    EXPECT_EQ(view.caption, "Velocast");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SubmissionRunTest, StateReportsWithNoRequestInProgressChangeNothing)
{
    // Raises the component's signal by hand without a run. The reports must be ignored, so no
    // status line appears and progress keeps its initial -1.
    emit run.Inet1().StateChanged(icConnecting);
    emit run.Inet1().StateChanged(icResponseCompleted);
    EXPECT_TRUE(view.statusTexts.isEmpty());
    EXPECT_EQ(view.progress, -1);
}

TEST_F(SubmissionRunTest, AppliesTheStoredSettingsToBothComponentsAtEachRun)
{
    writeFile(TestEnvironment::configHome() + "/velocast3/settings.ini", "[inet]\ntimeout=7\nproxy=\n");
    // Before the first Submit the two components have different time-outs of their own. The stored
    // value replaces both.
    EXPECT_EQ(run.Inet1().RequestTimeout(), 30);
    EXPECT_EQ(run.Inet2().RequestTimeout(), 60);
    // Without a title the run is refused, yet the time-outs change: Submit applies the settings
    // before it checks the details. That lets the test read them without sending anything.
    view.fields.title.clear();
    run.Submit();
    EXPECT_EQ(run.Inet1().RequestTimeout(), 7);
    EXPECT_EQ(run.Inet2().RequestTimeout(), 7);
    EXPECT_EQ(run.Inet1().Proxy(), "");

    // Names written by hand in another case are the same entries.
    writeFile(TestEnvironment::configHome() + "/velocast3/settings.ini", "[Inet]\nTimeout=45\n");
    run.Submit();
    EXPECT_EQ(run.Inet1().RequestTimeout(), 45);
    EXPECT_EQ(run.Inet2().RequestTimeout(), 45);
}

TEST_F(SubmissionRunTest, APageThatResetsOrTricklesEndsInAnErrorLineAndTheRunGoesOn)
{
    // With a limit of 2 seconds, the page that sends one byte a second is cut off early in its
    // answer rather than being waited for.
    writeFile(TestEnvironment::configHome() + "/velocast3/settings.ini", "[inet]\ntimeout=2\n");
    server.setFault("/ffa/1/links.cgi", {.resetMidResponse = true});
    // One byte a second: only the time-out ends it.
    server.setFault("/ffa/2/links.cgi", {.trickle = 1000ms});
    writeDatabase({1, 2, 3});

    run.Submit();
    ASSERT_TRUE(finished());

    const QStringList errors = view.errorTexts();
    ASSERT_EQ(errors.size(), 2) << errors.join(" | ").toStdString();
    // 56 and 28 are libcurl's codes for a failed receive and a time-out. The second text is
    // compared by its beginning only, since libcurl adds the elapsed time and byte count.
    EXPECT_EQ(errors[0], "error 56 Recv failure: Connection reset by peer");
    EXPECT_TRUE(errors[1].startsWith("error 28 Operation timed out")) << errors[1].toStdString();
    EXPECT_TRUE(view.statusTexts.contains("resquest completed - " + pageAddress(3)));
    EXPECT_EQ(ffaRequests().size(), 3u);
    EXPECT_EQ(view.progress, 3);
    EXPECT_EQ(view.summaries, QList<qsizetype>{3});
    EXPECT_TRUE(view.messages.isEmpty());
}

TEST_F(SubmissionRunTest, AMillionEntriesStartARunThatStopEnds)
{
    constexpr qsizetype Entries = 1'000'000;
    // Prepares 25 different lines once and repeats them in turn: entry 0 is page 1, entry 24 is
    // page 25 and entry 25 is page 1 again.
    QByteArray lines[25];
    for (int page = 1; page <= 25; ++page)
        lines[page - 1] = pageAddress(page).toUtf8() + "\r\n";
    QByteArray database;
    // The line for page 25 is among the longest, having a two-digit number, so this reserves
    // enough for all entries and the array does not have to grow in the loop.
    database.reserve(Entries * lines[24].size());
    for (qsizetype entry = 0; entry < Entries; ++entry)
        database += lines[entry % 25];
    writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", database);
    database.clear();
    database.squeeze();
    qsizetype completed = 0;
    view.onStatus = [&](const QString &text) {
        // The counter goes up only when the text matches, so Stop is called once, on the third
        // completed page.
        if (text.startsWith("resquest completed - ") && ++completed == 3)
            run.Stop();
    };

    run.Submit();
    // Checked before waiting: the full count is known as soon as Submit returns, so the whole list
    // has been taken in by then.
    EXPECT_EQ(view.maximum, Entries);
    ASSERT_TRUE(finished());

    EXPECT_EQ(view.messages, QStringList({"This might take a momment!", "Stoped"}));
    EXPECT_EQ(run.PageCount(), Entries);
    EXPECT_EQ(view.progress, 3);
    EXPECT_EQ(ffaRequests().size(), 3u);
    EXPECT_TRUE(serviceRequests().empty());
    EXPECT_TRUE(view.summaries.isEmpty());
    EXPECT_FALSE(view.running);
}

TEST_F(SubmissionRunTest, ADatabaseThatIsNoReadableFileIsExplainedLikeAMissingOneAndStaysAsItWas)
{
    const QString path = TestEnvironment::dataHome() + "/velocast3/lot.vl";
    const QByteArray name = QFile::encodeName(path);
    // Links and pipes are made with plain system calls that do not create missing folders, so the
    // folder has to exist beforehand.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Root reads any file, so these are made of what nobody can read as a file.
    const struct {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"a folder",
         [&] {
             // Writing a file below the path turns lot.vl itself into a folder, one that even
             // contains a valid list under the same name.
             writeFile(path + "/lot.vl", pageAddress(1).toUtf8() + "\r\n");
             return QFileInfo(path).isDir();
         }},
        {"a link to nothing", [&] { return symlink("gone.vl", name.constData()) == 0; }},
        {"a link to itself", [&] { return symlink("lot.vl", name.constData()) == 0; }},
        // Nobody writes to it: reading it like a file would wait for ever.
        {"a pipe", [&] { return mkfifo(name.constData(), 0600) == 0; }},
        // Sparse: larger than the list can index, without taking the space.
        {"a file over 4 GiB",
         [&] {
             QFile file(path);
             // 5 << 30 is 5 GiB. The cast to a 64-bit type comes first because the result does not
             // fit in 32 bits.
             return file.open(QIODevice::WriteOnly) && file.resize(qint64(5) << 30);
         }},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Clears away what the previous case made, so that each case starts with the name free. A
        // link is removed itself, not followed.
        std::filesystem::remove_all(name.constData());
        ASSERT_TRUE(entry.make());
        struct stat before {
        };
        // lstat describes the link rather than its target, so it also works for the links that
        // lead nowhere or to themselves.
        ASSERT_EQ(lstat(name.constData(), &before), 0);
        const qsizetype shown = view.messages.size();

        run.Submit();

        ASSERT_EQ(view.messages.size(), shown + 1);
        EXPECT_TRUE(view.messages.last().contains("engine database is missing or empty"));
        EXPECT_FALSE(run.isRunning());
        EXPECT_FALSE(view.running);
        struct stat after {
        };
        ASSERT_EQ(lstat(name.constData(), &after), 0);
        // Type and permissions, inode and size must be the same as before: Submit may neither
        // replace the entry nor empty it.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SubmissionRunTest, ARunOverTargetsGivenInMemoryReportsEachOutcome)
{
    // An answer with an error status, as opposed to the third address, where no connection can be
    // made at all.
    server.setFault("/ffa/2/links.cgi", {.status = 404});
    // No lot.vl at all: the targets come from the caller.
    const QStringList addresses{pageAddress(1), pageAddress(2),
                                "http://127.0.0.1:" + QString::number(SandboxEndpoints::closedPort()) + "/x"};
    struct Finished {
        qsizetype position;
        QString address;
        TransferOutcome outcome;
    };
    std::vector<Finished> outcomes;
    QObject::connect(&run, &SubmissionRun::targetFinished,
                     [&](qsizetype position, const QString &address, const TransferOutcome &outcome) {
                         outcomes.push_back({position, address, outcome});
                     });
    // Stays empty until the signal arrives, which tells a missing report from one with default
    // values.
    std::optional<TransferOutcome> searchEngines;
    QObject::connect(&run, &SubmissionRun::searchEnginesFinished,
                     [&](const TransferOutcome &outcome) { searchEngines = outcome; });
    std::optional<bool> completed;
    QObject::connect(&run, &SubmissionRun::ended, [&](bool done) { completed = done; });

    // Hands over details, targets and settings directly, bypassing what Submit would read from the
    // view and the files.
    run.start(view.fields, EngineList::fromAddresses(addresses), TransferSettings{.timeoutSeconds = 5, .proxy = {}});
    ASSERT_TRUE(finished());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return searchEngines.has_value(); }));

    ASSERT_EQ(outcomes.size(), 3u);
    for (qsizetype i = 0; i < 3; ++i) {
        // Positions are counted from 1, while the list of addresses starts at 0.
        EXPECT_EQ(outcomes[std::size_t(i)].position, i + 1);
        EXPECT_EQ(outcomes[std::size_t(i)].address, addresses[i]);
    }
    const TransferOutcome &accepted = outcomes[0].outcome;
    EXPECT_EQ(accepted.state, icResponseCompleted);
    EXPECT_EQ(accepted.httpStatus, 200);
    EXPECT_FALSE(accepted.bodyExcerpt.isEmpty());
    EXPECT_GT(accepted.times.total, 0);
    // The times are all measured from the start of the transfer, so each stage must be at least as
    // late as the one before it.
    EXPECT_LE(accepted.times.nameLookup, accepted.times.connect);
    EXPECT_LE(accepted.times.connect, accepted.times.firstByte);
    EXPECT_LE(accepted.times.firstByte, accepted.times.total);
    // The state says whether the transfer went through, not whether the page liked it: a 404 is a
    // completed request, and only the refused connection is an error.
    EXPECT_EQ(outcomes[1].outcome.state, icResponseCompleted);
    EXPECT_EQ(outcomes[1].outcome.httpStatus, 404);
    EXPECT_EQ(outcomes[2].outcome.state, icError);
    EXPECT_FALSE(outcomes[2].outcome.errorText.isEmpty());
    // The run counts as completed although one of its three targets failed.
    EXPECT_EQ(completed, true);
    EXPECT_EQ(searchEngines->httpStatus, 200);
    EXPECT_EQ(view.summaries, QList<qsizetype>{3});
    // With the targets given in memory there is no database file to take a checksum of, so the
    // checksum stays empty.
    EXPECT_TRUE(run.databaseSha256().isEmpty());
}
