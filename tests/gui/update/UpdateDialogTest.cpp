/*
 * Tests the dialog that downloads a new engine database, with a sandbox server on loopback in the
 * vendor's place. The fixture starts the server, points the program at it, writes an old database
 * file and lets the shell open the dialog. A test then sets a page or a fault for the database
 * path, presses Command1 and looks at the status line, the recorded messages, the Command4 button
 * and the file on disk. The click returns only after the fetch has ended, so the results are
 * checked straight after it.
 */
#include "core/net/Inet.h"
#include "core/settings/ProgramSettings.h"
#include "gui/shell/Shell.h"
#include "gui/update/Update.h"
#include "sandbox/SandboxServer.h"
#include "support/InetStateLog.h"
#include "support/MessageRecorder.h"
#include "support/SandboxEndpoints.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const char *const DatabasePath = "/-update-/a-cgi.txt";
const QByteArray OldDatabase("http://old.example/links.cgi\r\n");

// A file that can't be opened reads as "(missing)", so a lost database can't be mistaken for an
// empty one.
QByteArray readDatabase()
{
    QFile file(TestEnvironment::locations().liveFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Members are destroyed in reverse order, so the shell goes first, while the server and the
// message recorder still exist. The dialog is held by a QPointer because it can be deleted during
// a test.
class UpdateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the base URL is asked for once the server runs, and the endpoint, the
        // time-out and the old file are all in place before Main opens the dialog.
        ASSERT_TRUE(server.start());
        SandboxEndpoints::pointVendorWebBaseAt(server.baseUrl());
        // Save yields a value that tests true on failure, hence ASSERT_FALSE.
        ASSERT_FALSE(ProgramSettings(TestEnvironment::locations())
                         .Save(QStringLiteral("inet"), QStringLiteral("timeout"), QStringLiteral("5")));
        QFile file(TestEnvironment::locations().liveFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(OldDatabase);
        // Closing writes out QFile's buffer, so the old bytes are on disk before the shell starts.
        file.close();
        shell.Main();
        dialog = shell.updateDialog();
        ASSERT_NE(dialog, nullptr);
    }

    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(name); }
    QLineEdit *status() const { return dialog->findChild<QLineEdit *>("txtStatus"); }
    Inet *inet1() const { return dialog->findChild<Inet *>("Inet1"); }

    SandboxServer server;
    MessageRecorder messages;
    Shell shell{TestEnvironment::locations()};
    QPointer<Update> dialog;
};

} // namespace

TEST_F(UpdateDialogTest, ASuccessfulDownloadStoresTheFileSaysAllDoneAndShowsNext)
{
    server.setPage(DatabasePath, "http://127.0.0.1:1/ffa/1/links.cgi\r\n");
    QStringList lines;
    // Collects each new status text in order. textChanged is emitted only when the text differs,
    // so the same line set twice in a row would appear once.
    QObject::connect(status(), &QLineEdit::textChanged, [&](const QString &text) { lines.append(text); });

    button("Command1")->click();

    EXPECT_EQ(lines,
              (QStringList{"looking up ip address of host computer", "ip address found",
                           "connecting with database server!", "connected", "sending a request to host computer",
                           "request sent", "Downloading a new database.......", "Database successfully downloaded",
                           "disconnecting from host computer", "resquest completed - all data received"}));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].text, "all done!");
    EXPECT_EQ(messages.messages()[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(button("Command4")->isVisible());
    EXPECT_EQ(readDatabase(), "http://127.0.0.1:1/ffa/1/links.cgi\r\n");
    // The status line shows the start of its text, where a person begins to read.
    EXPECT_EQ(status()->cursorPosition(), 0);
}

// One Enter at start once replaced an imported list with the vendor's download: the read-only
// status field had the focus and Qt made "Update Database?" the default button.
TEST_F(UpdateDialogTest, EnterInTheFreshDialogDownloadsNothingUntilAButtonHasTheFocus)
{
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_EQ(dialog->focusWidget(), status());
    for (const char *name : {"Command1", "Command4", "Command2"})
        EXPECT_FALSE(button(name)->isDefault()) << name;

    // Qt has separate key codes for the main Return key and the keypad's Enter, so both are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(status(), key);
    // The key also goes to the dialog itself, where a default button would be pressed whichever
    // widget has the focus.
    QTest::keyClick(dialog, Qt::Key_Return);
    // Lets queued work run first, so that a download started late would still be counted below.
    QCoreApplication::processEvents();

    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_FALSE(button("Command4")->isVisible());
    EXPECT_EQ(readDatabase(), OldDatabase);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());

    // Enter on the focused button presses it, as Space does.
    server.setPage(DatabasePath, "http://127.0.0.1:1/ffa/1/links.cgi\r\n");
    button("Command1")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button("Command1"), Qt::Key_Return);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(messages.texts(), QStringList{"all done!"});
    // Once the download is done, Enter may lead onward: Command4 has become the default button.
    EXPECT_TRUE(button("Command4")->isDefault());
}

TEST_F(UpdateDialogTest, AFailedDownloadSaysSorryKeepsNextHiddenAndTheOldFile)
{
    // Each fault has its own path prefix, and the case's base address ends in that prefix. With
    // the base ending in "/hang" the dialog asks for "/hang/-update-/a-cgi.txt" and meets the
    // hanging page.
    server.setFault("/hang" + std::string(DatabasePath), {.hang = true});
    // The page needs a body of some length, so that the reset can fall in the middle of it.
    server.setPage("/reset" + std::string(DatabasePath), std::string(4096, 'x'));
    server.setFault("/reset" + std::string(DatabasePath), {.resetMidResponse = true});
    // One byte a second: only the time-out ends it.
    server.setPage("/trickle" + std::string(DatabasePath), std::string(100, 'x'));
    server.setFault("/trickle" + std::string(DatabasePath), {.trickle = 1000ms});
    // 1 << 30 bytes is 1024 MiB, 16 times the 64 MiB limit named in the expected error.
    server.setFault("/gigabyte" + std::string(DatabasePath), {.generatedBytes = std::size_t(1) << 30});
    // A chunked response announces no total length, so the limit can be noticed only by counting
    // the bytes as they arrive.
    server.setFault("/gigabyte-chunked" + std::string(DatabasePath),
                    {.chunked = true, .generatedBytes = std::size_t(1) << 30});
    const std::string refused = "http://127.0.0.1:" + std::to_string(SandboxEndpoints::closedPort());
    // The time-out is "1" where it must end the fetch, which keeps the test short, and "30" for
    // the gigabyte pages, so that the size limit is reached first.
    const struct {
        std::string base;
        const char *timeout;
        QString statusStart;
    } cases[] = {
        {server.baseUrl() + "/missing", "5", "error 404 Not Found"},
        {refused, "5", "error 7 "},
        {server.baseUrl() + "/hang", "1", "error 28 "},
        {server.baseUrl() + "/reset", "5", "error 56 Recv failure: Connection reset by peer"},
        {server.baseUrl() + "/trickle", "1", "error 28 Operation timed out"},
        {server.baseUrl() + "/gigabyte", "30", "error 63 The response is larger than 64 MiB"},
        {server.baseUrl() + "/gigabyte-chunked", "30", "error 63 The response is larger than 64 MiB"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.base);
        // The address and the time-out change while the same dialog stays open, so each click has
        // to pick up the current values.
        SandboxEndpoints::pointVendorWebBaseAt(entry.base);
        ASSERT_FALSE(ProgramSettings(TestEnvironment::locations())
                         .Save(QStringLiteral("inet"), QStringLiteral("timeout"), QString::fromLatin1(entry.timeout)));

        // The recorder keeps the messages of all earlier cases. In the third case before is 2, and
        // mid(2) leaves just the message of this click.
        const qsizetype before = messages.messages().size();

        button("Command1")->click();

        EXPECT_EQ(messages.texts().mid(before), QStringList{"Sorry Could not Save File"});
        EXPECT_EQ(messages.messages().last().icon, QMessageBox::NoIcon);
        EXPECT_TRUE(status()->text().startsWith(entry.statusStart)) << status()->text().toStdString();
        EXPECT_FALSE(button("Command4")->isVisible());
        EXPECT_EQ(readDatabase(), OldDatabase);
    }
}

TEST_F(UpdateDialogTest, TheButtonsAreDisabledWhileTheFetchRuns)
{
    QList<bool> enabledDuringFetch;
    InetStateLog log(*inet1());
    // Runs inside the click below, at each state the transfer reports, and notes whether the three
    // buttons can be pressed at that moment.
    log.onState = [&](int) {
        for (const char *name : {"Command1", "Command2", "Command4"})
            enabledDuringFetch.append(button(name)->isEnabled());
    };

    button("Command1")->click();

    // Without this check an empty list would pass the next one, though nothing had been observed.
    ASSERT_FALSE(enabledDuringFetch.isEmpty());
    EXPECT_FALSE(enabledDuringFetch.contains(true));
    for (const char *name : {"Command1", "Command2", "Command4"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
}

TEST_F(UpdateDialogTest, ClosingTheDialogDuringTheFetchGivesItUp)
{
    // The page never finishes, so the fetch can't complete before the dialog is closed.
    server.setFault(DatabasePath, {.hang = true});
    InetStateLog log(*inet1());
    // Closes the dialog from within its own fetch, while the click is still on the call stack. The
    // deletion therefore waits for the deferred events sent after the click returns.
    log.onState = [&](int state) {
        if (state == icRequestSent)
            dialog->close();
    };

    button("Command1")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(dialog.isNull());
    // Giving up is silent: neither the success message nor the "Sorry" one appears.
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(readDatabase(), OldDatabase);
}
