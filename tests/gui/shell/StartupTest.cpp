/*
 * Checks how the program starts, moves between its windows and ends. Most tests build a Shell and
 * call Main(), which brings up the update dialog; Skip or Next then leads to the main window. Two
 * tests start the built program as a separate process, to see its marking of killed runs, its
 * output and its exit codes from outside. Tests about ending run the real event loop with a guard
 * timer. State passes between start-ups through the settings and history files in the test's own
 * folders.
 */
#include "core/history/HistoryDatabase.h"
#include "core/history/HistorySql.h"
#include "core/history/ProcessIdentity.h"
#include "core/settings/ProgramSettings.h"
#include "core/site/SubmissionFile.h"
#include "gui/about/frmAbout.h"
#include "gui/settings/Settings.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/tools/MetaMaker.h"
#include "gui/update/Update.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>

#include <filesystem>
#include <functional>

#include <csignal>

#include <sys/stat.h>

namespace {

// Compared as a whole, including the space before the line break.
const QString FirstRunMessage = QStringLiteral(
    "If this is the first time running Velocast, \nYou must update the Database for it to work!");

bool anyWindowVisible()
{
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            return true;
    }
    return false;
}

// Windows deleted with deleteLater() are not freed by processEvents() outside a running event
// loop. This sends the pending deletions for every object, so a test can then check that a window
// is really gone.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the action inside the application's event loop and returns the loop's exit code:
// 0 when the program ended by itself, 99 when a guard had to end it.
int exitCodeAfter(const std::function<void()> &action)
{
    // A zero timer fires only once the loop is running. Calling the action before exec() would
    // lose its request to quit, as there would be no loop to end.
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    // Without the guard a program that fails to end would hang the test run; after five seconds it
    // gives 99 instead. The guard is local, so it cannot fire into a later test.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    return QApplication::exec();
}

// The order of top-level widgets is not fixed, so callers compare with a list of one name only.
QStringList visibleWindows()
{
    QStringList names;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            names.append(widget->objectName());
    }
    return names;
}

// A window run whose process was killed mid-way: still 'running' in the file, its process gone.
qint64 recordKilledWindowRun(const HistoryDatabase &history)
{
    // A real process is used because the check needs a process id and start time that once
    // belonged together.
    QProcess victim;
    victim.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    EXPECT_TRUE(victim.waitForStarted());
    const qint64 processId = victim.processId();
    // The start time has to be read while the process lives; it can no longer be looked up after
    // the kill.
    const QString processStart = ProcessIdentity::startOf(processId);
    EXPECT_FALSE(processStart.isEmpty());
    ::kill(static_cast<pid_t>(processId), SIGKILL);
    // Waiting also collects the dead child. Until then it would stay in the process table as a
    // zombie and its id would still be found.
    EXPECT_TRUE(victim.waitForFinished());

    QSqlQuery insert(history.connection());
    // No outcome is given, so the row gets the table's own initial one, which the caller checks to
    // be 'running'.
    EXPECT_TRUE(insert.prepare(QStringLiteral(
        "INSERT INTO runs (started_at, front_end, kind, title, url, email, category, description, pages, "
        "process_id, process_start) VALUES ('2026-12-16T08:00:00.000Z', 'window', 'all', 'Tea', "
        "'http://tea.example/', '', '', '', 10, ?, ?)")));
    // The values are bound by position: first the process id, then the start time.
    insert.addBindValue(processId);
    insert.addBindValue(processStart);
    EXPECT_TRUE(insert.exec());
    return insert.lastInsertId().toLongLong();
}

QString outcomeOf(const HistoryDatabase &history, qint64 runId)
{
    QSqlQuery query(history.connection());
    query.prepare(QStringLiteral("SELECT outcome FROM runs WHERE id = ?"));
    query.addBindValue(runId);
    // A failed query or a missing row gives a text that no expected outcome equals, so it shows up
    // in the failure message.
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("(no run)");
}

} // namespace

// The history used to be opened only when a run started or a records window opened, so a
// killed run stayed 'running' on disk until then.
TEST(Startup, AStartMarksARunWhoseProcessWasKilledAsInterruptedWithoutWaitingForIt)
{
    // A stored time-out keeps the first-run message away, so that any message recorded later would
    // come from the history.
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "30"));
    auto opened = HistoryDatabase::open(TestEnvironment::locations().historyFile);
    ASSERT_TRUE(opened) << opened.error().toStdString();
    // The connection stays open through the test, both to hold the lock and to read the outcome.
    const HistoryDatabase &history = *opened.value();
    const qint64 runId = recordKilledWindowRun(history);
    // Confirms the starting point, as the test would prove nothing if the run were already marked.
    ASSERT_EQ(outcomeOf(history, runId), "running");
    // Another writer holds the file: the start must not wait for it.
    ASSERT_FALSE(HistorySql::exec(history.connection(), QStringLiteral("BEGIN IMMEDIATE")));
    MessageRecorder recorder;

    Shell shell{TestEnvironment::locations()};
    shell.Main();

    EXPECT_EQ(visibleWindows(), QStringList{"Update"});
    // Main() has returned with its dialog up while the lock is still held, so the run cannot have
    // been marked yet.
    EXPECT_EQ(outcomeOf(history, runId), "running");
    ASSERT_FALSE(HistorySql::exec(history.connection(), QStringLiteral("COMMIT")));
    // With the lock released the marking may go ahead. It happens some time after Main() has
    // returned, so the outcome is polled for.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcomeOf(history, runId) == "interrupted"; }))
        << outcomeOf(history, runId).toStdString();
    // The marking is silent: no further window and no message, not even about the lock it met.
    EXPECT_EQ(visibleWindows(), QStringList{"Update"});
    EXPECT_TRUE(recorder.messages().isEmpty()) << recorder.texts().join('\n').toStdString();
}

// The same from the outside: the program itself, started again after the kill.
TEST(Startup, TheProgramStartedAgainMarksARunWhoseProcessWasKilledAsInterrupted)
{
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "30"));
    auto opened = HistoryDatabase::open(TestEnvironment::locations().historyFile);
    ASSERT_TRUE(opened) << opened.error().toStdString();
    const HistoryDatabase &history = *opened.value();
    const qint64 runId = recordKilledWindowRun(history);

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // HOME and the XDG folders are the test's own, inherited.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child process needs no display this way, but still creates its windows as usual.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELOCAST_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());

    // A whole program has to load and start here, so the wait is longer than inside one process.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcomeOf(history, runId) == "interrupted"; },
                                           std::chrono::seconds(30)))
        << outcomeOf(history, runId).toStdString();
    // Still waiting at its first window: nobody pressed anything.
    EXPECT_EQ(program.state(), QProcess::Running);
    // The program would wait at its dialog without end, so it is killed and then collected.
    program.kill();
    program.waitForFinished();
}

TEST(Startup, FirstStartStoresTheTimeOutAndWarnsBeforeTheDialogIsVisible)
{
    MessageRecorder recorder;
    // Starts as true, so that the check below also fails when no message comes at all.
    bool visibleDuringMessage = true;
    // Looks at the windows at the moment of the message, the only time the order of message and
    // dialog can be seen.
    recorder.onMessage([&](const QString &) { visibleDuringMessage = anyWindowVisible(); });

    Shell shell{TestEnvironment::locations()};
    shell.Main();

    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].text, FirstRunMessage);
    EXPECT_EQ(recorder.messages()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(visibleDuringMessage);
    // Saved as "timeout" elsewhere and read here as "Timeout": the names in the store are matched
    // without regard to case.
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), "30");
    ASSERT_NE(shell.updateDialog(), nullptr);
    EXPECT_TRUE(shell.updateDialog()->isVisible());
    // The main window is not built until the user leaves the update dialog.
    EXPECT_EQ(shell.mainWindow(), nullptr);
}

TEST(Startup, LaterStartsShowNoFirstRunMessage)
{
    // A value other than the initial 30, so that a start which wrote its own value over it would
    // be noticed.
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "12"));
    MessageRecorder recorder;

    Shell shell{TestEnvironment::locations()};
    shell.Main();

    EXPECT_TRUE(recorder.messages().isEmpty());
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), "12");
}

TEST(Startup, ATimeOutWrittenByHandInAnotherCaseCountsAsStored)
{
    // Both the section and the key differ in case from the "inet" and "timeout" the program uses.
    // A case-sensitive lookup would find nothing and show the first-run message.
    const QByteArray handWritten("[Inet]\nTimeout=45\n");
    TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, handWritten);
    MessageRecorder recorder;

    Shell shell{TestEnvironment::locations()};
    shell.Main();

    EXPECT_TRUE(recorder.messages().isEmpty()) << recorder.texts().join('\n').toStdString();
    QFile file(TestEnvironment::locations().settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the same: a start that finds a time-out must not rewrite the file or add a
    // second entry.
    EXPECT_EQ(file.readAll(), handWritten);
}

TEST(Startup, UpdateDialogStartsWithNextHiddenAndAnEmptyStatus)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    Update *dialog = shell.updateDialog();

    EXPECT_EQ(dialog->windowTitle(), "Updating Database!");
    // Command4 is the Next button, which has a use only after a download.
    EXPECT_FALSE(dialog->findChild<QPushButton *>("Command4")->isVisible());
    EXPECT_TRUE(dialog->findChild<QPushButton *>("Command1")->isVisible());
    EXPECT_EQ(dialog->findChild<QPushButton *>("Command1")->text(), "Update Database?");
    EXPECT_EQ(dialog->findChild<QPushButton *>("Command2")->text(), "Skip");
    EXPECT_TRUE(dialog->findChild<QLineEdit *>("txtStatus")->text().isEmpty());
}

TEST(Startup, ClosingTheUpdateDialogAtStartEndsTheProgram)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();

    // With no main window behind it the dialog is the last window, so closing it must end the loop
    // with 0 and not leave it to the guard.
    EXPECT_EQ(exitCodeAfter([&] { shell.updateDialog()->close(); }), 0);
    flushDeferredDeletes();

    EXPECT_FALSE(anyWindowVisible());
    EXPECT_EQ(shell.mainWindow(), nullptr);
}

TEST(Startup, SkipAndNextLeadToOneAndTheSameMainWindow)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();

    shell.updateDialog()->findChild<QPushButton *>("Command2")->click();
    // The dialog is deleted later, not at once, so updateDialog() is checked for null only after
    // this.
    flushDeferredDeletes();
    FrmMain *main = shell.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(shell.updateDialog(), nullptr);

    // Command3 on the main window opens the update dialog again, this time with the main window
    // behind it.
    main->findChild<QPushButton *>("Command3")->click();
    ASSERT_NE(shell.updateDialog(), nullptr);
    EXPECT_TRUE(shell.updateDialog()->isVisible());
    EXPECT_FALSE(shell.updateDialog()->findChild<QPushButton *>("Command4")->isVisible());
    // Next is still hidden, as nothing has been downloaded, so its handler is called directly.
    shell.updateDialog()->Command4_Click();
    flushDeferredDeletes();

    // The same pointer as before: Next must return to the existing window and the text typed
    // there, not build a second one.
    EXPECT_EQ(shell.mainWindow(), main);
    EXPECT_EQ(shell.updateDialog(), nullptr);
    // The counts are those of a fresh window, so coming back through the dialog has not filled the
    // lists a second time.
    EXPECT_EQ(main->findChild<QComboBox *>("Combo1")->count(), 7);
    EXPECT_EQ(main->findChild<QComboBox *>("ComboState")->count(), 71);
    EXPECT_EQ(main->findChild<QComboBox *>("ComboCountry")->count(), 109);
}

TEST(Startup, ClosingAReopenedUpdateDialogKeepsTheMainWindow)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    shell.updateDialog()->Command2_Click();
    shell.mainWindow()->Command3_Click();

    // The loop must outlive the dialog by 200 ms to reach exit(7). Closing that ended the program
    // would give 0, and a loop stopped by the guard 99.
    EXPECT_EQ(exitCodeAfter([&] {
                  shell.updateDialog()->close();
                  QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
              }),
              7);
    flushDeferredDeletes();

    ASSERT_NE(shell.mainWindow(), nullptr);
    EXPECT_TRUE(shell.mainWindow()->isVisible());
}

TEST(Startup, ClosingTheMainWindowClosesEveryWindowAndEndsTheProgram)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    shell.updateDialog()->Command2_Click();
    FrmMain *main = shell.mainWindow();
    // Three more windows and the update dialog are opened, so that closing the main window has
    // something to take along.
    main->mnuSettings_Click();
    main->mnuMeta_Click();
    main->mnuAbout_Click();
    main->Command3_Click();

    // An exit code of 0 shows that none of the other windows kept the loop alive.
    EXPECT_EQ(exitCodeAfter([&] { main->close(); }), 0);
    flushDeferredDeletes();

    EXPECT_FALSE(anyWindowVisible());
    EXPECT_EQ(shell.mainWindow(), nullptr);
    EXPECT_EQ(shell.updateDialog(), nullptr);
}

TEST(Startup, FileExitEndsTheProgramAtOnce)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    shell.updateDialog()->Command2_Click();
    shell.mainWindow()->mnuSettings_Click();

    // Settings is left open on purpose: the menu item must end the program even with a second
    // window up.
    EXPECT_EQ(exitCodeAfter([&] { shell.mainWindow()->findChild<QAction *>("MenuExit")->trigger(); }), 0);
}

TEST(Startup, EachWindowExistsOnceAndIsBroughtForwardAgain)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    shell.updateDialog()->Command2_Click();
    FrmMain *main = shell.mainWindow();

    // Each window is asked for through the shell and through the main window's commands. An equal
    // pointer at the end means that no request replaced the first window.
    Settings *settings = shell.showSettings();
    main->Toolbar1_ButtonClick("tbcust");
    main->mnuSettings_Click();
    EXPECT_EQ(shell.showSettings(), settings);

    MetaMaker *meta = shell.showMetaMaker();
    main->mnuMeta_Click();
    EXPECT_EQ(shell.showMetaMaker(), meta);

    frmAbout *about = shell.showAbout();
    main->mnuAbout_Click();
    EXPECT_EQ(shell.showAbout(), about);

    // The pointers alone would not show a stray second window, so the top-level widgets are
    // counted by name as well.
    int settingsWindows = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        settingsWindows += widget->objectName() == "Settings" ? 1 : 0;
    EXPECT_EQ(settingsWindows, 1);
}

TEST(Startup, AStoreOfJunkOrThatIsNoFileStillLeadsToTheUpdateDialog)
{
    const QString path = TestEnvironment::locations().settingsFile;
    const QByteArray name = QFile::encodeName(path);
    QByteArray junk(4096, Qt::Uninitialized);
    // The fixed seed gives the same junk on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char &byte : junk)
        byte = static_cast<char>(random.bounded(256));
    const QString cannotSave = QStringLiteral("Could not save the settings to ") + QDir::toNativeSeparators(path);
    const struct {
        const char *name;
        // Puts the broken store in place and tells whether that worked, so a failed set-up is not
        // taken for a failed start.
        std::function<bool()> make;
        // The store's complaint comes before the first-run message, when there is one.
        bool saveFails;
    } cases[] = {
        {"junk",
         [&] {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write(junk) == junk.size();
         },
         false},
        {"a folder", [&] { return QDir().mkpath(path); }, true},
        // Reading it like a file would wait for a writer for ever.
        {"a pipe", [&] { return mkfifo(name.constData(), 0600) == 0; }, true},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Clears away what the case before left at the path, be it a file, a folder or a pipe.
        std::filesystem::remove_all(name.constData());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(entry.make());
        // A new recorder for each case keeps the message counts apart.
        MessageRecorder recorder;

        Shell shell{TestEnvironment::locations()};
        shell.Main();

        ASSERT_NE(shell.updateDialog(), nullptr);
        EXPECT_TRUE(shell.updateDialog()->isVisible());
        // A store that cannot be written gives two messages, the warning and then the first-run
        // text; junk can be replaced, so there only the first-run text comes.
        ASSERT_EQ(recorder.messages().size(), entry.saveFails ? 2 : 1) << recorder.texts().join(" | ").toStdString();
        if (entry.saveFails) {
            // Only the start is compared, because the reason that may follow depends on the case.
            EXPECT_TRUE(recorder.messages()[0].text.startsWith(cannotSave))
                << recorder.messages()[0].text.toStdString();
            EXPECT_EQ(recorder.messages()[0].icon, QMessageBox::Warning);
        }
        EXPECT_EQ(recorder.messages().last().text, FirstRunMessage);
        // The default of 30 reaches the store only if it can be saved; otherwise reading it back
        // gives an empty text.
        EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), entry.saveFails ? "" : "30");
        // The start must also be usable afterwards, so Skip is pressed and has to lead to the main
        // window.
        shell.updateDialog()->Command2_Click();
        flushDeferredDeletes();
        EXPECT_NE(shell.mainWindow(), nullptr);
    }
}

// --help and --version answer on standard output and end the program before any window; a
// wrong argument is a usage error.
TEST(Startup, HelpAndVersionPrintAndEndWithoutAWindow)
{
    const struct {
        // The long and short forms of each option are listed apart, followed by the two usage
        // errors, which end with 2 instead of 0.
        QStringList arguments;
        int exitCode;
        const char *out;
        const char *err;
    } cases[] = {
        {{"--help"}, 0, "Usage: velocast [FILE.vlf]\n", ""},
        {{"-h"}, 0, "Usage: velocast [FILE.vlf]\n", ""},
        {{"--version"}, 0, "velocast ", ""},
        {{"-V"}, 0, "velocast ", ""},
        {{"--frobnicate"}, 2, "", "velocast: unknown option\nTry 'velocast --help'.\n"},
        {{"a.vlf", "b.vlf"}, 2, "", "velocast: only one file can be opened\nTry 'velocast --help'.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        // No display at all: a window would fail to start rather than pass unseen.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VELOCAST_PROGRAM), c.arguments);
        // Also fails when the program cannot be started or is still running after 30 seconds, for
        // example because it waits in a window.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), c.exitCode);
        // Standard output is compared by its beginning, which leaves the version number open,
        // while standard error has to match in full.
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(c.out));
        EXPECT_EQ(program.readAllStandardError(), QByteArray(c.err));
    }
}

// A file named on the command line is read into the fields once the main window shows, as File >
// Open reads it; one that cannot be read says so as File > Open does.
TEST(Startup, AFileNamedAtStartOpensWhenTheMainWindowShows)
{
    SiteDetails saved;
    saved.title = QStringLiteral("Named at start");
    saved.url = QStringLiteral("http://named.example/");
    const QString path = TestEnvironment::home() + QStringLiteral("/named.vlf");
    // Written with the program's own save function, so the test does not depend on the details of
    // the file format.
    ASSERT_FALSE(SaveSubmissionFile(path, saved));

    Shell shell(TestEnvironment::locations());
    // Only notes the path; it has to be called before showMain(), which sets off the reading.
    shell.openWhenMainShows(path);
    FrmMain *main = shell.showMain();
    // The fields may be filled shortly after the window shows, so the title is polled for. Once it
    // is there the URL can be read directly.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return main->fieldText("TxtPostTitle") == saved.title; }));
    EXPECT_EQ(main->fieldText("TxtPostUrl"), saved.url);

    // Only once: showing the window again does not read the file again.
    main->setFieldText("TxtPostTitle", QStringLiteral("Typed since"));
    shell.showMain();
    QCoreApplication::processEvents();
    // A second reading would have put "Named at start" back over the typed title.
    EXPECT_EQ(main->fieldText("TxtPostTitle"), QStringLiteral("Typed since"));

    MessageRecorder messages;
    Shell another(TestEnvironment::locations());
    // The path is never created, so the second shell meets a file that cannot be read and has to
    // report it by a message.
    another.openWhenMainShows(TestEnvironment::home() + QStringLiteral("/missing.vlf"));
    another.showMain();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !messages.texts().isEmpty(); }));
}
