/*
 * Drives the Announce tab of a real IndexNow window against a loopback server and compares three
 * views of the same announcement: the window's labels and buttons, the requests the server logged,
 * and the rows in the history database. A test first calls open(), which builds the window and
 * fills in key and services, then types addresses and clicks Send. Sending runs on the event loop,
 * so a test waits until isAnnouncing() turns false before it reads the final counts or the ledger.
 * The server and the history file outlive a window, which lets a test replace the window and
 * resume what the earlier one left.
 */
#include "gui/indexnow/AnnouncePart.h"
#include "core/settings/ProgramSettings.h"
#include "gui/indexnow/IndexNowWindow.h"
#include "sandbox/SandboxServer.h"
#include "support/MessageRecorder.h"
#include "support/PlainSql.h"
#include "support/SandboxEndpoints.h"
#include "support/SandboxRequests.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The server publishes this key and open() types the same one into the window, so both sides have
// to use this constant.
const QString SandboxKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// The IndexNow window's Announce part against the sandbox's IndexNow service; every address
// and service is on loopback.
class AnnouncePartTest : public ::testing::Test
{
protected:
    // Runs before any window exists, so that the first window finds the server listening and
    // neither settings nor history from an earlier test in the same process.
    AnnouncePartTest()
    {
        EXPECT_TRUE(server.start());
        EXPECT_TRUE(server.serveIndexNowKey(SandboxKey.toStdString()));
        // Removed before the retry setting is saved below; the other way round, the removal would
        // take that setting with it.
        QFile::remove(TestEnvironment::locations().settingsFile);
        // SQLite keeps recent writes in the -wal file, so the companions go together with the
        // database. The tests count on an empty ledger: they resume announcement 1 by its number
        // and read queries that expect only their own rows.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(TestEnvironment::locations().historyFile + QLatin1String(suffix));
        // A second of waiting for a retry lasts a millisecond.
        EXPECT_FALSE(ProgramSettings(TestEnvironment::locations())
                         .Save(QStringLiteral("indexnow"), QStringLiteral("retrysecondms"), QStringLiteral("1")));
    }

    // The endpoints text may name several services separated by a space. It returns void because
    // ASSERT_TRUE can only be used in such a function.
    void open(const QString &endpoints)
    {
        window = std::make_unique<IndexNowWindow>(TestEnvironment::locations());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        child<QLineEdit>("txtKey")->setText(SandboxKey);
        child<QLineEdit>("txtEndpoint")->setText(endpoints);
        // Index 1 is the Announce tab. It has to be the current one, since widgets on a hidden tab
        // page do not count as visible.
        child<QTabWidget>("tabsIndexNow")->setCurrentIndex(1);
    }

    // Looks the widget up in the current window on each call. The pointer dies with that window,
    // so it must not be kept across window.reset() or another open().
    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QString address(const std::string &path) const { return SandboxEndpoints::url(server, path); }
    AnnouncePart *part() const { return child<AnnouncePart>("announcePart"); }
    QString counts() const { return child<QLabel>("lblCounts")->text(); }
    // Counts from the server's start, not from the last click: a test that saw 2 posts and resumes
    // one request expects 3.
    std::size_t posts() const { return SandboxRequests::toIndexNow(server).size(); }

    // Relies on isAnnouncing() being true as soon as click() returns, otherwise the wait would end
    // at once. Writing the ledger still counts as announcing, so the rows can be read right after
    // it.
    void sendAndWait()
    {
        child<QPushButton>("cmdSend")->click();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !part()->isAnnouncing(); }));
    }

    // Reads the history file by its path, apart from the window, so a test checks what was stored
    // and not what is displayed.
    static QVariant value(const QString &sql) { return PlainSql(TestEnvironment::locations().historyFile).value(sql); }

    MessageRecorder messages;
    SandboxServer server;
    // Declared last and therefore destroyed first, while the server and the message recorder still
    // exist.
    std::unique_ptr<IndexNowWindow> window;
};

} // namespace

TEST_F(AnnouncePartTest, SendsPastedAddressesWithProgressAndTheTickSendsNothingTheSecondTime)
{
    open(address("/indexnow"));
    // Two hosts: two requests.
    const QString onLocalhost = QStringLiteral("http://localhost:%1/b").arg(server.port());
    // The empty line and the spaces around the second address must not count: the text yields
    // exactly two addresses.
    child<QPlainTextEdit>("txtAddresses")->setPlainText(address("/a") + "\n\n  " + onLocalhost + "  \n");
    // Ticked from the start. The first send has nothing earlier to compare with, so it skips 0;
    // the second finds both addresses unchanged and skips 2.
    child<QCheckBox>("chkChanged")->setChecked(true);

    sendAndWait();
    EXPECT_EQ(posts(), 2u);
    auto *progress = child<QProgressBar>("prgAnnounce");
    EXPECT_EQ(progress->maximum(), 2);
    EXPECT_EQ(progress->value(), 2);
    EXPECT_TRUE(counts().startsWith("2 addresses in 2 requests: 2 accepted, 0 not accepted, 0 not sent, "
                                    "0 skipped as unchanged."))
        << counts().toStdString();
    EXPECT_TRUE(child<QPushButton>("cmdSend")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdStop")->isEnabled());

    // Nothing changed since: nothing goes out, and the ledger says why.
    sendAndWait();
    // Still the running total, so 2 means the second click added no request.
    EXPECT_EQ(posts(), 2u);
    EXPECT_TRUE(counts().startsWith("2 addresses in 0 requests: 0 accepted, 0 not accepted, 0 not sent, "
                                    "2 skipped as unchanged."))
        << counts().toStdString();
    // One entry per announcement, ending in its skipped count: 0, then 2. A send that posts
    // nothing still gets its own row.
    EXPECT_EQ(value("SELECT group_concat(front_end || ' ' || source || ' ' || outcome || ' ' || skipped, '; ') "
                    "FROM indexnow_announcements")
                  .toString(),
              "window addresses completed 0; window addresses completed 2");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(AnnouncePartTest, StopSendsNothingMoreAndResumeSendsExactlyWhatWasLeftUnsent)
{
    // The first service answers slowly: STOP! comes while its request is out.
    server.setFault("/indexnow/first", {.delay = std::chrono::milliseconds(500), .times = 1});
    // One host and two services make two requests, sent one after the other; that order leaves the
    // second unsent when the first is stopped.
    open(address("/indexnow/first") + ' ' + address("/indexnow/second"));
    child<QPlainTextEdit>("txtAddresses")->setPlainText(address("/a") + '\n' + address("/b"));

    child<QPushButton>("cmdSend")->click();
    // Waits for the server's log, not for a time: the request is out, and the delayed answer
    // leaves room to click Stop.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return posts() == 1; }));
    ASSERT_TRUE(part()->isAnnouncing());
    EXPECT_TRUE(child<QPushButton>("cmdStop")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdSend")->isEnabled());
    child<QPushButton>("cmdStop")->click();
    EXPECT_TRUE(counts().startsWith("Stopping: waiting for the answer")) << counts().toStdString();
    // Stopping does not drop the request under way. Its answer is still awaited and counted, hence
    // 1 accepted and 1 not sent.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !part()->isAnnouncing(); }));
    EXPECT_TRUE(counts().startsWith("2 addresses in 2 requests: 1 accepted, 0 not accepted, 1 not sent."))
        << counts().toStdString();
    EXPECT_TRUE(counts().contains("Resume announcement 1 in the History window")) << counts().toStdString();
    EXPECT_EQ(value("SELECT outcome FROM indexnow_announcements").toString(), "stopped");
    EXPECT_EQ(posts(), 1u);

    // Resume sends the request the second service never had, and nothing else.
    window->resumeAnnouncement(1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !part()->isAnnouncing(); }));
    const auto sent = SandboxRequests::toIndexNow(server);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, "/indexnow/first");
    EXPECT_EQ(sent[1].path, "/indexnow/second");
    EXPECT_TRUE(counts().startsWith("2 addresses in 1 request: 1 accepted")) << counts().toStdString();
    // The ledger holds a row for each address at each service: 2 addresses at 2 services give 4.
    EXPECT_EQ(value("SELECT count(*) FROM indexnow_addresses WHERE state = 'accepted'").toInt(), 4);
    EXPECT_EQ(value("SELECT outcome FROM indexnow_announcements").toString(), "completed");

    // Nothing is left: the part says so and sends nothing.
    window->resumeAnnouncement(1);
    // Compared without waiting, because with nothing left the text is set before
    // resumeAnnouncement() returns.
    EXPECT_EQ(counts(), "Announcement 1 has nothing left to send.");
    EXPECT_EQ(SandboxRequests::toIndexNow(server).size(), 2u);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(AnnouncePartTest, AKeyThatStoppedWorkingIsSaidInTheWindow)
{
    // The first request passes and later ones get 403, so the key has worked once before it is
    // refused.
    server.setFault("/indexnow", {.status = 403, .after = 1});
    open(address("/indexnow"));
    child<QPlainTextEdit>("txtAddresses")->setPlainText(address("/a"));
    auto *health = child<QLabel>("lblKeyHealth");
    EXPECT_TRUE(health->isHidden());

    sendAndWait();
    EXPECT_TRUE(health->isHidden());
    // The box for changed addresses is not ticked here, so the same address goes out again and
    // meets the 403.
    sendAndWait();
    EXPECT_TRUE(health->isVisible());
    EXPECT_TRUE(health->text().startsWith("The key stopped working on 127.0.0.1 since "))
        << health->text().toStdString();
    EXPECT_TRUE(counts().contains("0 accepted, 1 not accepted")) << counts().toStdString();

    // It is still said the next time the window opens.
    window = std::make_unique<IndexNowWindow>(TestEnvironment::locations());
    // Checks the text and not isVisible(), which is false for any widget in a window that was
    // never shown. The health pointer above belonged to the window just replaced, so the label is
    // looked up anew.
    EXPECT_FALSE(child<QLabel>("lblKeyHealth")->text().isEmpty());
}

// The window closed while a request is out: the announcement is interrupted in the ledger, with
// what no answer reached unsent, so that Resume can send it without waiting for Velocast to quit.
TEST_F(AnnouncePartTest, ClosingTheWindowMidWayLeavesAnInterruptedAnnouncementToResume)
{
    // Five seconds keep the second answer away until well after the window is gone.
    server.setFault("/indexnow/second", {.delay = std::chrono::milliseconds(5000), .times = 1});
    open(address("/indexnow/first") + ' ' + address("/indexnow/second"));
    child<QPlainTextEdit>("txtAddresses")->setPlainText(address("/a"));
    child<QPushButton>("cmdSend")->click();
    // The second request goes out only once the first is answered, so at this point /first is
    // settled and the other service is still open.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return posts() == 2; }));

    // The ledger is read straight afterwards, so the interrupted outcome has to be written by the
    // time the destructor returns.
    window.reset();
    // The last six characters tell the services apart: "/first" keeps its slash, "second" loses
    // it. The inner ORDER BY fixes the order in which the states are joined.
    EXPECT_EQ(value("SELECT outcome || ': ' || (SELECT group_concat(substr(endpoint, -6) || ' ' || state, ', ') "
                    "FROM (SELECT * FROM indexnow_addresses ORDER BY endpoint)) FROM indexnow_announcements")
                  .toString()
                  .toStdString(),
              "interrupted: /first accepted, second unsent");

    open(address("/indexnow/first") + ' ' + address("/indexnow/second"));
    window->resumeAnnouncement(1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !part()->isAnnouncing(); }));
    // Two requests before the window closed plus the resumed one; the accepted /first is not
    // repeated.
    EXPECT_EQ(posts(), 3u);
    EXPECT_EQ(SandboxRequests::toIndexNow(server).back().path, "/indexnow/second");
    EXPECT_EQ(value("SELECT outcome FROM indexnow_announcements").toString(), "completed");
}

// Another process holds the history's write lock as the last answer comes: the window goes on
// drawing and says it is writing, with nothing left to stop, and sums up once the history took
// the announcement whole.
TEST_F(AnnouncePartTest, TheWindowStaysResponsiveWhileABusyHistoryTakesTheLastWrites)
{
    // The delay leaves time to start sqlite3 and take the lock before the answer arrives.
    server.setFault("/indexnow", {.delay = std::chrono::milliseconds(2000), .times = 1});
    open(address("/indexnow"));
    child<QPlainTextEdit>("txtAddresses")->setPlainText(address("/a"));
    child<QPushButton>("cmdSend")->click();
    ASSERT_TRUE(part()->isAnnouncing());

    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {TestEnvironment::locations().historyFile});
    // BEGIN IMMEDIATE takes the write lock without changing anything, waiting up to 5 seconds if
    // the lock is busy. The word "held" is printed after it and serves as the signal to go on.
    holder.write(".timeout 5000\nBEGIN IMMEDIATE;\nSELECT 'held';\n");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return holder.readAllStandardOutput().contains("held"); }));

    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return counts().endsWith("Writing it into the history …"); }))
        << counts().toStdString();
    EXPECT_TRUE(counts().startsWith("1 of 1 requests answered: 1 accepted")) << counts().toStdString();
    EXPECT_FALSE(child<QPushButton>("cmdStop")->isEnabled());
    // Events go on while the history is held.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    // A 10 ms timer could fire about 30 times in this wait. One tick is enough to pass, so a slow
    // machine does not fail the test.
    QTest::qWait(300);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(part()->isAnnouncing());

    // COMMIT releases the lock, and only then can the window's waiting writes go through.
    holder.write("COMMIT;\n.quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !part()->isAnnouncing(); }));
    EXPECT_TRUE(counts().startsWith("1 address in 1 request: 1 accepted")) << counts().toStdString();
    EXPECT_FALSE(counts().contains("could not be recorded")) << counts().toStdString();
    EXPECT_EQ(value("SELECT outcome || ' ' || (SELECT group_concat(state) FROM indexnow_addresses) "
                    "FROM indexnow_announcements")
                  .toString(),
              "completed accepted");
}

// Keyboard: the tab's letter, each source's letter, and Tab through the part in reading order.
TEST_F(AnnouncePartTest, TheKeyboardReachesTheAnnouncePart)
{
    open(address("/indexnow"));
    // Starts from the other tab, so that Alt+A has a change to make.
    child<QTabWidget>("tabsIndexNow")->setCurrentIndex(0);
    window->activateWindow();
    // Focus and Alt shortcuts work only in the active window.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(child<QTabWidget>("tabsIndexNow")->currentIndex(), 1);

    const std::pair<Qt::Key, const char *> mnemonics[] = {
        {Qt::Key_M, "optFile"}, {Qt::Key_I, "optSitemap"}, {Qt::Key_R, "optAddresses"}, {Qt::Key_O, "chkChanged"}};
    for (const auto &[letter, name] : mnemonics) {
        QTest::keyClick(window.get(), letter, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
    }
    // Alt+R was the last source letter pressed, so the pasted addresses are the chosen source.
    // Focus moved on to chkChanged and is put back for the walk.
    child<QRadioButton>("optAddresses")->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // Four Tabs after the starting widget give five names. The last is the name Qt itself gives to
    // a tab widget's bar.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    // The fields of the sources not chosen are skipped.
    EXPECT_EQ(order, QStringList({"optAddresses", "txtAddresses", "chkChanged", "cmdSend", "qt_tabwidget_tabbar"}));
}
