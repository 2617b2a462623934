/*
 * Drives the IndexNow window through its real widgets and checks the outcome in the widgets, in
 * the settings file and in the requests that reach a local sandbox server. The fixture clears the
 * settings, starts the server and records message boxes; a test then opens a window, fills fields
 * found by object name and clicks a button. A click() returns once the button's work is done, so
 * results are read straight after it. Opening another window on the same settings file shows what
 * the previous one kept.
 */
#include "gui/indexnow/IndexNowWindow.h"
#include "core/indexnow/IndexNowKey.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/settings/ProgramSettings.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/update/Update.h"
#include "sandbox/SandboxServer.h"
#include "support/FileDialogDriver.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Thirty-two hex digits, a form the key check accepts. It is fixed so that file names and verdicts
// can be built from it.
const QString SandboxKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// Members are destroyed in reverse order, so the window goes first, while the server and the
// recorder still exist. Keep window declared last.
class IndexNowWindowTest : public ::testing::Test
{
protected:
    IndexNowWindowTest()
    {
        // A fatal ASSERT cannot be used in a constructor, so a server that does not start is
        // recorded as a failure and the test body still runs.
        EXPECT_TRUE(server.start());
        // Each test begins without settings; the tests of one process share the folders.
        QFile::remove(TestEnvironment::locations().settingsFile);
        // QFile::remove does not delete a folder, and one test puts a folder at this very path. By
        // now the path is either free or holds such a folder, which goes here with its content.
        QDir(TestEnvironment::locations().settingsFile).removeRecursively();
    }

    // Replaces the fixture's window with a fresh one that reads the settings as they are now. The
    // old window is destroyed by the assignment, so widget pointers taken from it must not be used
    // afterwards.
    IndexNowWindow &open()
    {
        window = std::make_unique<IndexNowWindow>(TestEnvironment::locations());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // Searches the current window on each call, which is why the accessors below stay right after
    // another open(). A missing widget is reported by name, but the null pointer is still returned
    // and callers use it unchecked.
    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QLineEdit *key() const { return child<QLineEdit>("txtKey"); }
    QLineEdit *keyLocation() const { return child<QLineEdit>("txtKeyLocation"); }
    QLineEdit *endpoint() const { return child<QLineEdit>("txtEndpoint"); }
    QCheckBox *onSubmit() const { return child<QCheckBox>("chkOnSubmit"); }
    QString checkResult() const { return child<QPlainTextEdit>("txtCheckResult")->toPlainText(); }

    // Collects over the whole test. open() does not empty it, so a test with several cases
    // compares counts or looks at the last text.
    MessageRecorder messages;
    SandboxServer server;
    std::unique_ptr<IndexNowWindow> window;
};

} // namespace

TEST_F(IndexNowWindowTest, OpensFromTheLastOptionsItemWithTheDefaultFromTheSiteAddress)
{
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    shell.updateDialog()->Command2_Click();
    FrmMain *main = shell.mainWindow();
    main->setFieldText("TxtPostUrl", "https://www.mysite.test:8443/blog/?page=2");
    const QList<QAction *> options = main->findChild<QMenu *>("mnuOptins")->actions();
    // Run Options and Update Services came after it.
    QAction *item = options.at(options.size() - 3);
    EXPECT_EQ(item->objectName(), "mnuIndexNow");
    EXPECT_EQ(item->text(), "IndexNow");

    item->trigger();
    auto *opened = qobject_cast<IndexNowWindow *>(QApplication::activeWindow());
    // Activation can arrive after trigger() returns, so the lookup is repeated until the active
    // window is an IndexNow window. The assertion is fatal because opened is dereferenced next.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        opened = qobject_cast<IndexNowWindow *>(QApplication::activeWindow());
        return opened != nullptr;
    }));
    EXPECT_EQ(opened->windowTitle(), "IndexNow");
    auto *location = opened->findChild<QLineEdit *>("txtKeyLocation");
    opened->findChild<QPushButton *>("cmdGenerate")->click();
    const QString generated = opened->findChild<QLineEdit *>("txtKey")->text();
    // The default is shown only as placeholder text. The field itself stays empty, so the default
    // can still change with the site address.
    EXPECT_TRUE(location->text().isEmpty());
    EXPECT_EQ(location->placeholderText(), "https://www.mysite.test:8443/" + generated + ".txt");

    // Shown again, it is the same window, and the default follows the address typed since.
    main->setFieldText("TxtPostUrl", "http://other.test/");
    // Triggering the item again must refresh the placeholder from the new address while the
    // generated key stays in place.
    item->trigger();
    EXPECT_EQ(shell.showIndexNow(), opened);
    EXPECT_EQ(location->placeholderText(), "http://other.test/" + generated + ".txt");
}

TEST_F(IndexNowWindowTest, GenerateGivesANewValidKeyAndOkKeepsEverySetting)
{
    open();
    // Two keys are made: the second is saved in the cases below, the first serves later as a valid
    // key that must not be stored.
    QStringList keys;
    for (int i = 0; i < 2; ++i) {
        child<QPushButton>("cmdGenerate")->click();
        keys.append(key()->text());
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(keys.last()).hasMatch()) << keys.last().toStdString();
        EXPECT_TRUE(IndexNowKey::isValid(keys.last()));
    }
    EXPECT_NE(keys[0], keys[1]);

    struct Case {
        const char *name;
        QString site;
        QString typedLocation;
        QString storedLocation;
    };
    // Same host and file name as the default but in another folder, so only the path tells it
    // apart.
    const QString other = "http://www.mysite.test/keys/" + keys[1] + ".txt";
    // The default is stored as empty text whether it was left out or typed in full. Only a
    // location that differs from it is stored as typed.
    const Case cases[] = {
        {"empty keeps the default", "http://www.mysite.test/", "", ""},
        {"the default typed out is still the default", "http://www.mysite.test/",
         "http://www.mysite.test/" + keys[1] + ".txt", ""},
        {"another place is kept", "http://www.mysite.test/", other, other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // The window needs the site address before OK, since it is what a typed location is
        // compared with to recognise the default.
        window->setSiteAddress(c.site);
        key()->setText(keys[1]);
        keyLocation()->setText(c.typedLocation);
        endpoint()->setText(QString::fromStdString(server.baseUrl()) + "/indexnow");
        onSubmit()->setChecked(true);
        child<QSpinBox>("spnMaxWait")->setValue(90);
        child<QPushButton>("cmdOK")->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
        EXPECT_FALSE(window->isVisible());

        const IndexNowSettings stored = IndexNowSettings::read(TestEnvironment::locations());
        EXPECT_EQ(stored.key, keys[1]);
        EXPECT_EQ(stored.keyLocation, c.storedLocation);
        EXPECT_EQ(stored.endpoint, QString::fromStdString(server.baseUrl()) + "/indexnow");
        EXPECT_TRUE(stored.onSubmit);
        EXPECT_EQ(stored.maxWait, std::chrono::seconds(90));

        // A new window shows what was kept.
        open();
        EXPECT_EQ(key()->text(), keys[1]);
        EXPECT_EQ(keyLocation()->text(), c.storedLocation);
        EXPECT_EQ(endpoint()->text(), QString::fromStdString(server.baseUrl()) + "/indexnow");
        EXPECT_TRUE(onSubmit()->isChecked());
        EXPECT_EQ(child<QSpinBox>("spnMaxWait")->value(), 90);
    }

    // Cancel keeps nothing.
    key()->setText(keys[0]);
    onSubmit()->setChecked(false);
    child<QPushButton>("cmdCancel")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).key, keys[1]);
    EXPECT_TRUE(IndexNowSettings::read(TestEnvironment::locations()).onSubmit);
}

TEST_F(IndexNowWindowTest, RefusesWhatTheServiceCouldNotUseAndSaysWhy)
{
    struct Case {
        const char *name;
        QString key;
        QString location;
        QString endpoint;
        bool onSubmit;
        const char *message;
        const char *focused;
    };
    // Each row breaks one rule and names the start of the expected message and the field that must
    // get the focus. In the last two rows the key is valid, so the refusal comes from the address
    // alone.
    const Case cases[] = {
        {"a key with a space", "abc def 123", "", "", false, "The key must be 8 to 128", "txtKey"},
        {"a key too short", "abc", "", "", false, "The key must be 8 to 128", "txtKey"},
        {"no key to notify with", "", "", "", true, "IndexNow needs a key", "txtKey"},
        {"an endpoint that is no web address", SandboxKey, "", "ftp://api.example/indexnow", false,
         "Endpoint: ", "txtEndpoint"},
        {"a key location that is no web address", SandboxKey, "file:///etc/passwd", "", false,
         "Key location: ", "txtKeyLocation"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        key()->setText(c.key);
        keyLocation()->setText(c.location);
        endpoint()->setText(c.endpoint);
        onSubmit()->setChecked(c.onSubmit);
        // The messages of earlier cases are still in the recorder, so exactly one more is expected
        // rather than one in total.
        const std::size_t before = messages.messages().size();
        child<QPushButton>("cmdOK")->click();
        ASSERT_EQ(messages.messages().size(), before + 1);
        EXPECT_TRUE(messages.texts().last().startsWith(c.message)) << messages.texts().last().toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->focusWidget()->objectName(), c.focused);
        // A refusal must store nothing at all, not even the valid key of the last two rows.
        EXPECT_TRUE(IndexNowSettings::read(TestEnvironment::locations()).key.isEmpty());
    }
    // Nothing to save a key file of.
    key()->setText("not a key!");
    // No file is queued for the driver: the key must be refused before a file dialog is shown, so
    // shown() has to stay empty.
    FileDialogDriver files;
    child<QPushButton>("cmdSaveKeyFile")->click();
    EXPECT_TRUE(files.shown().isEmpty());
    EXPECT_TRUE(messages.texts().last().startsWith("The key must be 8 to 128"));
}

// The folder made here stays behind after the test; the fixture's constructor removes it before
// the next one.
TEST_F(IndexNowWindowTest, SettingsThatCannotBeWrittenAreSaidAndTheWindowStays)
{
    // A folder where the settings file should be.
    ASSERT_TRUE(QDir().mkpath(TestEnvironment::locations().settingsFile));
    open();
    key()->setText(SandboxKey);
    child<QPushButton>("cmdOK")->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().icon, QMessageBox::Warning);
    // The message must name the settings file, written with the platform's own separators as a
    // user would see it.
    EXPECT_TRUE(messages.texts().first().contains(QDir::toNativeSeparators(TestEnvironment::locations().settingsFile)))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(IndexNowWindowTest, SaveKeyFileWritesExactlyTheKeyUnderItsOwnName)
{
    open();
    key()->setText(SandboxKey);
    FileDialogDriver files;
    const QString path = TestEnvironment::home() + "/upload/" + SandboxKey + ".txt";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The file already has content, so the test also covers replacing it. Text added at the end
    // instead would make the 32 expected bytes 45.
    TestEnvironment::writeFile(path, "an older key\n");
    // The answer is queued before the click, because the dialog opens inside the click and takes
    // its file from the driver.
    files.chooseNext(path);
    child<QPushButton>("cmdSaveKeyFile")->click();

    ASSERT_EQ(files.shown().size(), 1);
    EXPECT_EQ(files.shown().first().acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(QFileInfo(files.shown().first().offeredFile).fileName(), SandboxKey + ".txt");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared byte for byte: the file holds the key alone, without a line end.
    EXPECT_EQ(written.readAll(), SandboxKey.toUtf8());

    // A folder that cannot take the file: the reason names it.
    const QString blocked = TestEnvironment::home() + "/no-such-folder/" + SandboxKey + ".txt";
    files.chooseNext(blocked);
    child<QPushButton>("cmdSaveKeyFile")->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().icon, QMessageBox::Warning);
    EXPECT_TRUE(messages.texts().first().contains(QDir::toNativeSeparators(blocked)))
        << messages.texts().first().toStdString();
}

TEST_F(IndexNowWindowTest, CheckKeyFileSaysWhatTheLocationHolds)
{
    const std::string base = server.baseUrl();
    server.setPage("/other.txt", "fedcba9876543210fedcba9876543210");
    server.setPage("/with-line-end.txt", SandboxKey.toStdString() + "\r\n");
    // Publishes the key under /<key>.txt at the server's root, which is the place the first case
    // expects the default to point to.
    ASSERT_TRUE(server.serveIndexNowKey(SandboxKey.toStdString()));
    struct Case {
        const char *name;
        // Empty: the default on the site's host.
        std::string location;
        QString verdict;
    };
    const QString root = QString::fromStdString(base);
    const Case cases[] = {
        {"the default location serves the key", "", root + "/" + SandboxKey + ".txt holds the key."},
        {"a line end after the key", "/with-line-end.txt", root + "/with-line-end.txt holds the key."},
        {"another key", "/other.txt", root + "/other.txt holds some other text, not this key."},
        {"no such file", "/missing.txt", root + "/missing.txt could not be fetched: the server answered HTTP 404"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // The /blog/ path must not find its way into the default location, which is built from the
        // host part only.
        window->setSiteAddress(root + "/blog/");
        key()->setText(SandboxKey);
        keyLocation()->setText(c.location.empty() ? QString() : QString::fromStdString(base + c.location));
        child<QPushButton>("cmdCheckKeyFile")->click();
        // Only the start is compared, so the window may add details after the verdict.
        EXPECT_TRUE(checkResult().startsWith(c.verdict)) << checkResult().toStdString();
        EXPECT_TRUE(child<QPushButton>("cmdCheckKeyFile")->isEnabled());
    }
    // Without a site address or a location there is nothing to fetch.
    open();
    // An address with a scheme but no host gives no default location, so the window asks for the
    // address instead of sending a request.
    window->setSiteAddress("http://");
    key()->setText(SandboxKey);
    // The server has counted the requests of the cases above, so the count is compared with its
    // value just before the click.
    const std::size_t before = server.requestCount();
    child<QPushButton>("cmdCheckKeyFile")->click();
    EXPECT_TRUE(checkResult().startsWith("Type your site's address")) << checkResult().toStdString();
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(IndexNowWindowTest, TheWindowKeepsAnsweringWhileTheCheckWaitsAndClosingGivesItUp)
{
    // The server takes the request but does not answer, which keeps the check waiting until it is
    // given up.
    server.setFault("/slow.txt", {.hang = true});
    open();
    key()->setText(SandboxKey);
    keyLocation()->setText(QString::fromStdString(server.baseUrl()) + "/slow.txt");
    // Runs from the event loop while the check waits: the window is not frozen.
    bool looked = false;
    // Must be queued before the click below, which does not return until the check ends. The check
    // runs the event loop while it waits, and that is where this timer fires.
    QTimer::singleShot(0, window.get(), [&] {
        // The server is new for this test, so the count reaches 1 when the check's own request
        // arrives. A failed ASSERT leaves only this lambda; looked then stays false and the test
        // reports that too.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server.requestCount() == 1; }));
        looked = true;
        EXPECT_FALSE(child<QPushButton>("cmdCheckKeyFile")->isEnabled());
        EXPECT_TRUE(checkResult().startsWith("Checking ")) << checkResult().toStdString();
        child<QPushButton>("cmdCancel")->click();
    });
    child<QPushButton>("cmdCheckKeyFile")->click();
    EXPECT_TRUE(looked);
    EXPECT_FALSE(window->isVisible());
    // Cancel hides the window without destroying it, so the button can still be read. It must be
    // enabled again even though the check was abandoned.
    EXPECT_TRUE(child<QPushButton>("cmdCheckKeyFile")->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(IndexNowWindowTest, TheKeyboardReachesEveryControlInReadingOrder)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    EXPECT_EQ(QApplication::focusWidget(), key());
    // A spin box gives the keyboard to the line edit inside it.
    const auto focused = [] {
        QWidget *widget = QApplication::focusWidget();
        return qobject_cast<QAbstractSpinBox *>(widget->parentWidget()) ? widget->parentWidget()->objectName()
                                                                        : widget->objectName();
    };
    QStringList order{focused()};
    // Eleven Tab presses after the starting field give the twelve names listed below, ending on
    // the tab bar.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(focused());
    }
    EXPECT_EQ(order, QStringList({"txtKey", "cmdGenerate", "txtKeyLocation", "cmdSaveKeyFile", "cmdCheckKeyFile",
                                  "txtCheckResult", "txtEndpoint", "spnMaxWait", "chkOnSubmit", "cmdOK", "cmdCancel",
                                  "qt_tabwidget_tabbar"}));

    // Each caption's letter reaches its control; Enter in a field is OK.
    const std::pair<Qt::Key, const char *> mnemonics[] = {{Qt::Key_K, "txtKey"},
                                                          {Qt::Key_L, "txtKeyLocation"},
                                                          {Qt::Key_E, "txtEndpoint"},
                                                          {Qt::Key_Y, "spnMaxWait"},
                                                          {Qt::Key_N, "chkOnSubmit"}};
    for (const auto &[letter, name] : mnemonics) {
        QTest::keyClick(window.get(), letter, Qt::AltModifier);
        EXPECT_EQ(focused(), name);
    }
    // A button's letter presses it as a click would show, a moment later.
    QTest::keyClick(window.get(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return IndexNowKey::isValid(key()->text()); }));
    // The letters above moved the focus away, and Return has to be typed in a field to count as
    // OK.
    key()->setFocus();
    QTest::keyClick(key(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).key, key()->text());
}
