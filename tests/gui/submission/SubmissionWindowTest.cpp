/*
 * Runs submissions through the main window's own buttons and actions against a local server, and
 * compares what the window shows with what the server received. The fixture points the program at
 * that server, fills in the form and answers the modal summary, so a run started with Command1 can
 * finish unattended. A test writes a page list, often delays, hangs or fails one path to hold the
 * run at a known point, acts there, and then waits on conditions while events are processed.
 * Message texts come from the recorder, except in the stop notice test, which lets real boxes open
 * and answers them from a timer.
 */
#include "core/run/RequestBodies.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SummaryText.h"
#include "gui/history/HistoryWindow.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "gui/widgets/MessageBox.h"
#include "sandbox/SandboxServer.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Members are built before the constructor body runs, so the window is already shown when the
// server starts and endpoints.conf is written. The host must therefore be read later than the
// window's creation for a run to reach the server.
class SubmissionWindow : public ::testing::Test
{
protected:
    SubmissionWindow()
    {
        // EXPECT is used because ASSERT macros cannot return from a constructor. The server has to
        // start first, since its port goes into the file written next.
        EXPECT_TRUE(server.start());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        window.run().setPauseInterval(20ms);
        window.setFieldText("TxtPostTitle", "My Site");
        window.setFieldText("TxtPostUrl", "http://mysite.test/");
        window.setFieldText("TxtPostEmail", "me@mysite.test");
        window.setFieldText("Text6", "About my site");
        window.setFieldText("Combo1", "Personal");
        // Answers the modal summary the way a person would, remembering what it said.
        All_Done::setShownHook([this](All_Done &summary) {
            // The text is stored before the click, so a recorded summary does not yet mean that
            // the run is over; the tests also wait for isRunning() to turn false.
            EXPECT_EQ(QApplication::activeModalWidget(), &summary);
            summaries.append(summary.findChild<QPlainTextEdit *>("Text1")->toPlainText());
            summary.findChild<QPushButton *>("Command1")->click();
        });
    }

    // The hook captures this fixture, so it is removed before the members it uses are destroyed.
    ~SubmissionWindow() override { All_Done::setShownHook({}); }

    // Replaces the page list with numbered addresses on the local server. With pages = 2 it holds
    // /ffa/1/links.cgi and /ffa/2/links.cgi, the same paths that the tests give to setFault().
    void writeDatabase(int pages)
    {
        QByteArray text;
        for (int page = 1; page <= pages; ++page)
            text += QByteArray::fromStdString(server.baseUrl()) + "/ffa/" + QByteArray::number(page) + "/links.cgi\r\n";
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", text);
    }

    template<typename T> T *child(const char *name) { return window.findChild<T *>(QLatin1String(name)); }

    // The order of declaration matters: the recorder and the server exist before the shell opens
    // its window, and they outlive it on destruction.
    MessageRecorder messages;
    SandboxServer server;
    Shell shell{TestEnvironment::locations()};
    FrmMain &window = *shell.showMain();
    QStringList summaries;
};

} // namespace

TEST_F(SubmissionWindow, LocksTheWindowWhileRunningAndEndsInTheSummary)
{
    writeDatabase(2);
    // Delaying page 2 gives a steady middle of the run to look at: page 1 is counted, so the bar
    // stands at 1, while the second request is still open.
    server.setFault("/ffa/2/links.cgi", {.delay = 400ms});
    child<QTabWidget>("SSTab1")->setCurrentIndex(3);
    child<QPushButton>("Command1")->click();

    ASSERT_TRUE(TestEnvironment::waitUntil(
        [this] { return server.requestCount() == 2 && child<QProgressBar>("ProgressBar1")->value() == 1; }));
    auto *tabs = child<QTabWidget>("SSTab1");
    EXPECT_EQ(tabs->currentIndex(), 3);
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_FALSE(tabs->isTabEnabled(tab)) << tab;
    // The five fields are disabled themselves; the rest only lie on a locked tab.
    for (const char *field : {"TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text6"})
        EXPECT_TRUE(child<QWidget>(field)->testAttribute(Qt::WA_ForceDisabled)) << field;
    // WA_ForceDisabled is set on a widget disabled by its own setEnabled(false). isEnabled() could
    // not tell the two cases apart, as it is also false under a disabled parent.
    EXPECT_FALSE(child<QWidget>("Text1")->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(child<QPushButton>("Command1")->isVisible());
    EXPECT_TRUE(child<QPushButton>("Command2")->isVisible());
    EXPECT_TRUE(child<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->maximum(), 2);
    EXPECT_TRUE(child<QLineEdit>("Text7")->isVisible());
    EXPECT_EQ(window.windowTitle(), "My Site");

    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !summaries.isEmpty() && !window.run().isRunning(); }));
    // SummaryText() breaks lines with CR LF, but toPlainText() gives back bare LF, so the expected
    // text is converted first.
    EXPECT_EQ(summaries, QStringList{SummaryText(2).replace("\r\n", "\n")});
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_TRUE(tabs->isTabEnabled(tab)) << tab;
    for (const char *field : {"TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text6"})
        EXPECT_TRUE(child<QWidget>(field)->isEnabled()) << field;
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    EXPECT_FALSE(child<QPushButton>("Command2")->isVisible());
    EXPECT_FALSE(child<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("Text7")->isVisible());
    EXPECT_EQ(window.windowTitle(), "Velocast");

    // "OK" keeps the summary loaded; the next run's summary still tells its own count.
    ASSERT_NE(window.findChild<All_Done *>(), nullptr);
    writeDatabase(3);
    server.clearFaults();
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return summaries.size() == 2 && !window.run().isRunning(); }));
    EXPECT_TRUE(summaries[1].startsWith("Your Site has been submitted to 3 pages!"));
}

TEST_F(SubmissionWindow, StopShowsItsMessagesAndReturnsToIdle)
{
    writeDatabase(3);
    // The slow first page keeps the run busy long enough for Command2 to be pressed while a
    // request is open.
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return child<QPushButton>("Command2")->isVisible(); }));
    child<QPushButton>("Command2")->click();

    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !window.run().isRunning(); }));
    // The spelling is the program's own and is compared exactly. The first text belongs to the
    // press, the second to the end of the run.
    EXPECT_EQ(messages.texts(), QStringList({"This might take a momment!", "Stoped"}));
    // Of three pages only the one under way at the press is counted; pages 2 and 3 are left out.
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->value(), 1);
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    EXPECT_TRUE(summaries.isEmpty());
}

TEST_F(SubmissionWindow, NewDuringARunChangesNothingThatTheRunSends)
{
    writeDatabase(2);
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    server.setFault("/ffa/2/links.cgi", {.delay = 300ms});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return server.requestCount() == 1; }));
    // The first request has already arrived here, so the later ones show whether the run kept its
    // own copy of the form's values.
    child<QAction>("mnuNew")->trigger();
    ASSERT_EQ(window.fieldText("TxtPostUrl"), "");

    // Three requests are expected: one for each of the two pages, then the engine submission.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !summaries.isEmpty() && server.requestCount() == 3; }));
    const auto requests = server.requests();
    const std::string ffaBody = BuildFfaBody("My Site", "http://mysite.test/", "Personal", "me@mysite.test")
                                    .toStdString();
    EXPECT_EQ(requests[0].body, ffaBody);
    EXPECT_EQ(requests[1].body, ffaBody);
    EXPECT_EQ(requests[2].path, "/cgi-bin/submit/sitesubmitter.cgi");
    EXPECT_EQ(requests[2].body, BuildEngineBody("http://mysite.test/", "me@mysite.test").toStdString());
}

TEST_F(SubmissionWindow, StopNoticeIsDismissedBeforeTheRunEndsOrSummarises)
{
    // Real message boxes here: their modal loops keep the run's timer and transfers going.
    MessageBox::setInterceptor({});
    // Each row picks a moment to press stop, a condition that must come true while the notice is
    // still open, and the boxes and summaries that should result. Stopping during a request ends
    // in "Stoped" without a summary; stopping in the closing pauses still lets the summary appear.
    struct Case {
        const char *when;
        // STOP! is pressed when the status box first shows a text that starts so.
        QString stopAtStatus;
        // What the notice stays open for, as a person slow to read it.
        std::function<bool(int ticksSinceStop)> readLongEnough;
        QStringList messages;
        int summaries;
    };
    const Case cases[] = {
        {"during a request",
         "sending a request to ",
         [this](int) { return child<QProgressBar>("ProgressBar1")->value() == 1; },
         {"This might take a momment!", "Stoped"},
         0},
        {"during the closing pauses",
         "Now submitting your site to the major FFA Networks",
         [](int ticks) { return ticks >= 3; },
         {"This might take a momment!"},
         1},
    };
    writeDatabase(2);
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    for (const Case &c : cases) {
        summaries.clear();
        int ticks = 0;
        // Ticks of the run's own timer show that it goes on behind the open notice. The count
        // restarts at the press, so the second row waits for three ticks after it.
        const auto countTicks = QObject::connect(&window.run().Timer2(), &QTimer::timeout, [&ticks] { ++ticks; });
        bool stopped = false;
        const auto pressStop = QObject::connect(
            child<QLineEdit>("Text7"), &QLineEdit::textChanged, [&](const QString &text) {
                // The status text changes many times in a run; only the first match may press the
                // button.
                if (stopped || !text.startsWith(c.stopAtStatus))
                    return;
                stopped = true;
                ticks = 0;
                // textChanged fires inside the run's own step. Queuing the click lets that step
                // return before the notice opens its modal loop.
                QTimer::singleShot(0, child<QPushButton>("Command2"), &QPushButton::click);
            });
        QStringList shown;
        int mostOpen = 0;
        int heldRounds = 0;
        QTimer reader;
        // Modal loops still deliver timer events, so this timer can find and answer a box while
        // the click that opened it has not returned.
        QObject::connect(&reader, &QTimer::timeout, [&] {
            QList<QMessageBox *> open;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    open.append(box);
            }
            // Boxes are collected before any is clicked, and the highest number seen together is
            // kept. It must stay at 1: "Stoped" may not open over the notice.
            mostOpen = std::max(mostOpen, int(open.size()));
            for (QMessageBox *box : open) {
                // The same box is met again every 10 ms; the property makes its text count once.
                if (!box->property("seen").toBool()) {
                    box->setProperty("seen", true);
                    shown.append(box->text());
                }
                // Held a few rounds past the moment the run could have gone on.
                const bool notice = box->text() == "This might take a momment!";
                // The counter moves only once the row's condition holds, because || stops at its
                // first true operand. Rounds 1 to 4 then keep the notice open and round 5 lets it
                // go, about 40 ms later, longer than the 20 ms pause, so a run that did not wait
                // would show itself.
                if (notice && (!c.readLongEnough(ticks) || ++heldRounds < 5))
                    continue;
                if (notice) {
                    EXPECT_TRUE(summaries.isEmpty()) << c.when << ": the summary came before the notice went";
                }
                box->button(QMessageBox::Ok)->click();
            }
        });
        reader.start(10);

        child<QPushButton>("Command1")->click();
        // Requiring stopped as well makes a run fail here if it ends without ever showing the
        // awaited status.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return stopped && !window.run().isRunning(); }, 20s)) << c.when;
        EXPECT_EQ(mostOpen, 1) << c.when;
        EXPECT_EQ(shown, c.messages) << c.when;
        EXPECT_EQ(summaries.size(), c.summaries) << c.when;
        EXPECT_TRUE(child<QPushButton>("Command1")->isVisible()) << c.when;
        // Both lambdas refer to locals of this round, so they must be disconnected before the next
        // one begins.
        QObject::disconnect(countTicks);
        QObject::disconnect(pressStop);
    }
}

TEST_F(SubmissionWindow, ExitDuringARunEndsTheProgramAtOnce)
{
    writeDatabase(2);
    // A hanging request never completes, so the run cannot finish by itself and end the program
    // for another reason.
    server.setFault("/ffa/1/links.cgi", {.hang = true});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return server.requestCount() == 1; }));

    // Queued, because quitting has no effect until exec() has started its loop.
    QTimer::singleShot(0, [this] { child<QAction>("MenuExit")->trigger(); });
    // If the program does not quit, this ends the loop after five seconds with 99, so the test
    // fails instead of hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(SubmissionWindow, ClosingTheWindowDuringARunEndsTheProgramWithoutACrash)
{
    writeDatabase(2);
    server.setFault("/ffa/1/links.cgi", {.hang = true});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return server.requestCount() == 1; }));

    QTimer::singleShot(0, [this] { window.close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    // exec() may return before the closed window's deferred delete is handled, so it is delivered
    // here. Once the shell has no main window, the fixture's window reference must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell.mainWindow(), nullptr);
}

TEST_F(SubmissionWindow, AnUnusableHistoryIsToldOnceAndTheRunCompletes)
{
    const QString historyPath = TestEnvironment::dataHome() + "/velocast3/history.sqlite";
    // Two ways to block the history: a file of 8192 bytes that is no SQLite database, and a
    // non-empty directory where the file belongs.
    const std::function<void()> spoil[] = {
        [&] { TestEnvironment::writeFile(historyPath, QByteArray(8192, 'x')); },
        [&] { ASSERT_TRUE(QDir().mkpath(historyPath + "/in-the-way")); },
    };
    for (const auto &makeUnusable : spoil) {
        // The previous round may have left a directory or a file at this path, and each call
        // removes only one of the two kinds.
        QDir(historyPath).removeRecursively();
        QFile::remove(historyPath);
        makeUnusable();
        writeDatabase(3);
        const QByteArray lotBefore = [] {
            QFile lot(TestEnvironment::dataHome() + "/velocast3/lot.vl");
            return lot.open(QIODevice::ReadOnly) ? lot.readAll() : QByteArray();
        }();
        const qsizetype before = summaries.size();
        // Messages and summaries pile up over both rounds, so each round judges only what was
        // added after these marks.
        const qsizetype messagesBefore = messages.texts().size();

        child<QPushButton>("Command1")->click();
        ASSERT_TRUE(
            TestEnvironment::waitUntil([&] { return summaries.size() == before + 1 && !window.run().isRunning(); }));
        EXPECT_TRUE(summaries.last().startsWith("Your Site has been submitted to 3 pages!"));
        const QStringList told = messages.texts().mid(messagesBefore);
        // Three pages are submitted but one message is allowed, so the failure must not be
        // reported for each page.
        ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
        EXPECT_TRUE(told.first().startsWith("The run history is unavailable"));
        QFile lot(TestEnvironment::dataHome() + "/velocast3/lot.vl");
        ASSERT_TRUE(lot.open(QIODevice::ReadOnly));
        EXPECT_EQ(lot.readAll(), lotBefore);
        EXPECT_EQ(window.fieldText("TxtPostTitle"), "My Site");
    }
}

TEST_F(SubmissionWindow, TheHistoryWindowResubmitsThroughTheMainWindowsRun)
{
    writeDatabase(3);
    // Only page 2 fails, which makes it the one page that the resubmit should send again.
    server.setFault("/ffa/2/links.cgi", {.status = 404});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return summaries.size() == 1 && !window.run().isRunning(); }));

    HistoryWindow *history = shell.showHistory();
    // The selection is not relied on to be there as soon as the window opens, so the run id is
    // read after a wait.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return history->selectedRunId().has_value(); }));
    const qint64 first = *history->selectedRunId();
    server.clearFaults();
    const std::size_t before = server.requests().size();
    emit history->resubmitRequested(first);
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return summaries.size() == 2 && !window.run().isRunning(); }));

    QStringList paths;
    const auto requests = server.requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        // The engine submission goes to another path and is left out of the comparison.
        if (requests[i].path.starts_with("/ffa/"))
            paths.append(QString::fromStdString(requests[i].path));
    }
    EXPECT_EQ(paths, QStringList{"/ffa/2/links.cgi"});
    EXPECT_TRUE(summaries[1].startsWith("Your Site has been submitted to 1 pages!"));
}

// A second resubmit of the same run would post to the same pages again: the window asks, and
// only Yes sends anything.
TEST_F(SubmissionWindow, ASecondResubmitOfTheSameRunAsksFirst)
{
    writeDatabase(3);
    server.setFault("/ffa/2/links.cgi", {.status = 404});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return summaries.size() == 1 && !window.run().isRunning(); }));
    HistoryWindow *history = shell.showHistory();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return history->selectedRunId().has_value(); }));
    const qint64 first = *history->selectedRunId();
    emit history->resubmitRequested(first);
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return summaries.size() == 2 && !window.run().isRunning(); }));
    const QString question =
        QStringLiteral("Run %1 was resubmitted already (run %2): resubmitting it again posts to the same pages once "
                       "more.\n\nGo on?")
            .arg(first)
            .arg(first + 1);

    // No comes first because it must leave the run as it was: the same question, still naming run
    // first + 1, is expected again before Yes.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const std::size_t before = server.requests().size();
        const qsizetype messagesBefore = messages.texts().size();
        // The answer is set beforehand because the question is asked and answered within the emit
        // below.
        messages.answerNext(yes);
        emit history->resubmitRequested(first);
        EXPECT_EQ(messages.texts().mid(messagesBefore), QStringList{question});
        if (yes) {
            ASSERT_TRUE(
                TestEnvironment::waitUntil([this] { return summaries.size() == 3 && !window.run().isRunning(); }));
        }
        // Yes sends two requests, page 2 and the engine submission; No sends none.
        EXPECT_EQ(server.requests().size() - before, yes ? 2u : 0u);
    }
}
