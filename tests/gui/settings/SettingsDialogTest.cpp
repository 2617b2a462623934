/*
 * Tests the settings dialog for time-out and proxy as opened by the shell, from the stored values
 * through typing to what the store holds afterwards. Most cases first store a known pair, open the
 * dialog, edit it and press a button. Pending deletions are then carried out by hand, because a
 * closed dialog is destroyed later, and the test checks whether the dialog is gone and what was
 * saved. Message boxes are recorded instead of being answered.
 */
#include "core/settings/ProgramSettings.h"
#include "core/settings/TimeoutField.h"
#include "gui/settings/Settings.h"
#include "gui/shell/Shell.h"
#include "support/LayoutCheck.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

// The proxy stored before an edit. It differs from the ones typed in the tests, so it shows
// whether a save took place.
const QString OldProxy = QStringLiteral("http://old.example:3128");

// The window pointer turns null when the dialog is destroyed, which is how tests see that it
// closed. The other pointers are plain ones and must not be used after that.
struct Dialog {
    QPointer<Settings> window;
    QLineEdit *text1;
    QLineEdit *text2;
    QCheckBox *check1;

    void click(const char *button) const { window->findChild<QPushButton *>(button)->click(); }
};

// Opens the dialog the way the main window does, so that closing it destroys it.
Dialog open(Shell &shell)
{
    Settings *window = shell.showSettings();
    return {window, window->findChild<QLineEdit *>("Text1"), window->findChild<QLineEdit *>("Text2"),
            window->findChild<QCheckBox *>("Check1")};
}

// A widget deleted with deleteLater() waits for an event loop, and the test body runs none. Asking
// for this event type by name delivers the waiting deletions at once.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The fatal checks leave only this helper, so a test carries on after a failed save. Save() gives
// a true value on failure.
void store(const QString &timeout, const QString &proxy)
{
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", timeout));
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "proxy", proxy));
}

// Entries are written as "timeout" and read here as "Timeout", so this also relies on the store
// ignoring the case of names.
void expectStored(const QString &timeout, const QString &proxy)
{
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), timeout);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "proxy"), proxy);
}

} // namespace

TEST(SettingsDialog, ShowsItsTextsInATidyFixedSizeModelessWindow)
{
    Shell shell{TestEnvironment::locations()};
    Settings *window = open(shell).window;

    EXPECT_EQ(window->windowTitle(), "Settings");
    EXPECT_FALSE(window->isModal());
    // Equal smallest and largest sizes are what makes the window impossible to resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->findChild<QGroupBox *>("Frame2")->title(), "Time Out");
    EXPECT_EQ(window->findChild<QGroupBox *>("Frame1")->title(), "Proxy");
    const std::pair<const char *, const char *> labels[] = {
        {"Label2", "How long should I wait before I quite trying submit to a search engine?"},
        {"Label3", "Seconds"},
        {"Label5", "If you use a proxy server to connect to the internet you will need to change this:"},
        {"Label4", "Proxy:"},
        {"Label1", "Example http://proxy.example.com:80"},
    };
    for (const auto &[name, text] : labels)
        EXPECT_EQ(window->findChild<QLabel *>(name)->text(), text) << name;
    EXPECT_EQ(window->findChild<QCheckBox *>("Check1")->text(), "Use Proxy");
    EXPECT_EQ(window->findChild<QPushButton *>("Command1")->text(), "Apply");
    EXPECT_EQ(window->findChild<QPushButton *>("Command2")->text(), "Cancel");
    EXPECT_TRUE(window->findChild<QPushButton *>("Command1")->isDefault());
    const QStringList problems = LayoutCheck::problems(window);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST(SettingsDialog, OpeningFillsTheFieldsFromTheStore)
{
    // An absent entry and an empty one are separate inputs: nullopt writes nothing to the file, ""
    // writes an entry without text.
    struct Case {
        std::optional<QString> timeout, proxy;
        QString text1, text2;
        bool ticked;
    };
    // Both a missing and an empty time-out show as 30. The proxy is shown with its spaces
    // untouched, and the box is ticked exactly when there is proxy text.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "30", "", false},
        {"12", "http://proxy.example.com:8080", "12", "http://proxy.example.com:8080", true},
        {"", "", "30", "", false},
        {"-1", " spaced ", "-1", " spaced ", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text1.toStdString() + " / " + c.text2.toStdString());
        // Without this, a case that writes no entry would find the one left by an earlier case or
        // test.
        QFile::remove(TestEnvironment::locations().settingsFile);
        if (c.timeout) {
            ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", *c.timeout));
        }
        if (c.proxy) {
            ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "proxy", *c.proxy));
        }

        Shell shell{TestEnvironment::locations()};
        const Dialog dialog = open(shell);

        EXPECT_EQ(dialog.text1->text(), c.text1);
        EXPECT_EQ(dialog.text2->text(), c.text2);
        EXPECT_EQ(dialog.check1->isChecked(), c.ticked);
    }
}

TEST(SettingsDialog, ApplySavesTheConvertedTimeOutAndTheProxyAndCloses)
{
    struct Case {
        QString seconds, proxy;
        bool ticked;
        QString storedTimeout, storedProxy;
    };
    // The time-out is stored as a converted number, so "05" becomes 5 and " 7" becomes 7, while
    // the proxy is stored as typed, spaces included.
    const Case cases[] = {
        {"05", "http://new.example:8080", true, "5", "http://new.example:8080"},
        {"-1", "http://new.example:8080", true, "-1", "http://new.example:8080"},
        {" 7", " as typed ", true, "7", " as typed "},
        {"0", "", true, "0", ""},
        // Unticking "Use Proxy" switches the proxy off instead of keeping the old one in use.
        {"9", "http://new.example:8080", false, "9", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds.toStdString() + " / " + c.proxy.toStdString());
        store("30", OldProxy);
        MessageRecorder recorder;
        Shell shell{TestEnvironment::locations()};
        const Dialog dialog = open(shell);

        dialog.text1->setText(c.seconds);
        dialog.text2->setText(c.proxy);
        dialog.check1->setChecked(c.ticked);
        dialog.click("Command1");
        // The dialog is only marked for deletion by the click; without this step the window
        // pointer below would not be null yet.
        flushDeferredDeletes();

        EXPECT_TRUE(recorder.messages().isEmpty()) << recorder.texts().join('\n').toStdString();
        EXPECT_TRUE(dialog.window.isNull());
        expectStored(c.storedTimeout, c.storedProxy);

        const Dialog next = open(shell);
        EXPECT_EQ(next.text1->text(), c.storedTimeout);
        EXPECT_EQ(next.text2->text(), c.storedProxy);
        // The box is not stored by itself. It follows from the proxy text, so the case ticked with
        // an empty proxy opens unticked the next time.
        EXPECT_EQ(next.check1->isChecked(), !c.storedProxy.isEmpty());
    }
}

TEST(SettingsDialog, SecondsThatCannotBeConvertedSaveNothingAndKeepTheDialogOpen)
{
    // Empty text, a blank, letters, a lone sign, a lone point and a number followed by a letter:
    // none of them may be read as zero or cut down to its digits.
    for (const char *seconds : {"", " ", "ab", "-", ".", "1a"}) {
        SCOPED_TRACE(seconds);
        store("30", OldProxy);
        MessageRecorder recorder;
        Shell shell{TestEnvironment::locations()};
        const Dialog dialog = open(shell);

        dialog.text1->setText(seconds);
        dialog.text2->setText("http://new.example:8080");
        dialog.click("Command1");
        // Run here as well, so that a dialog wrongly marked for deletion would really be gone when
        // the pointer is checked.
        flushDeferredDeletes();

        ASSERT_EQ(recorder.messages().size(), 1);
        EXPECT_EQ(recorder.messages()[0].text, TimeoutField::acceptedInput());
        EXPECT_EQ(recorder.messages()[0].icon, QMessageBox::NoIcon);
        ASSERT_FALSE(dialog.window.isNull());
        EXPECT_TRUE(dialog.window->isVisible());
        EXPECT_EQ(dialog.text1->text(), seconds);
        // The new proxy was valid, but it must not be saved either: one bad field holds back both.
        expectStored("30", OldProxy);
    }
}

TEST(SettingsDialog, CancelAndTheCloseBoxSaveNothing)
{
    // The Cancel button, the close box and the Escape key must all end in the same way, so each
    // goes through the same steps.
    const std::function<void(const Dialog &)> closers[] = {
        [](const Dialog &dialog) { dialog.click("Command2"); },
        [](const Dialog &dialog) { dialog.window->close(); },
        [](const Dialog &dialog) { QTest::keyClick(dialog.window, Qt::Key_Escape); },
    };
    for (const auto &closeDialog : closers) {
        store("30", OldProxy);
        Shell shell{TestEnvironment::locations()};
        const Dialog dialog = open(shell);

        // Each of the three fields is changed, so that a save of any part would alter the stored
        // pair.
        dialog.text1->setText("5");
        dialog.text2->setText("");
        dialog.check1->setChecked(false);
        closeDialog(dialog);
        flushDeferredDeletes();

        EXPECT_TRUE(dialog.window.isNull());
        expectStored("30", OldProxy);
    }
}

TEST(SettingsDialog, TheSecondsFieldTakesAtMostTwoTypedCharacters)
{
    store("120", "");
    Shell shell{TestEnvironment::locations()};
    const Dialog dialog = open(shell);

    // A longer stored text does not grow by typing either.
    dialog.text1->end(false);
    // The limit of two applies to typing and not to loading: the stored "120" is shown whole, but
    // the 4 is refused because the text is already too long.
    QTest::keyClicks(dialog.text1, "4");
    EXPECT_EQ(dialog.text1->text(), "120");
    // Shortening it is typing too, and then the limit is two.
    QTest::keyClick(dialog.text1, Qt::Key_Backspace);
    QTest::keyClicks(dialog.text1, "9");
    EXPECT_EQ(dialog.text1->text(), "12");
    dialog.text1->clear();
    QTest::keyClicks(dialog.text1, "123");
    EXPECT_EQ(dialog.text1->text(), "12");
    dialog.text1->selectAll();
    // Text inserted in one piece is refused as a whole when it is too long. It is not cut to "45",
    // and the selected "12" stays.
    dialog.text1->insert("4567");
    EXPECT_EQ(dialog.text1->text(), "12");
}

// The field opens with the time-out as stored, and "Apply" after changing only the proxy
// saves what the dialog's conversion makes of that text: a stored "120" stays 120.
TEST(SettingsDialog, TheStoredTimeOutOpensAsStoredAndApplyWithOnlyTheProxyChangedKeepsIt)
{
    const QString newProxy = QStringLiteral("http://new.example:8080");
    struct Case {
        QString stored;
        QString shown;
        // What the store holds afterwards; a text that cannot be converted saves nothing.
        QString saved;
        QString proxyAfter;
    };
    // "05" is shown as stored but saved as 5. "abc" cannot be converted, so the old proxy stays as
    // well. An empty entry shows 30, and Apply then stores that 30.
    const Case cases[] = {
        {"120", "120", "120", newProxy}, {"5", "5", "5", newProxy},  {"05", "05", "5", newProxy},
        {"abc", "abc", "abc", OldProxy}, {"", "30", "30", newProxy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        store(c.stored, OldProxy);
        MessageRecorder recorder;
        Shell shell{TestEnvironment::locations()};
        const Dialog dialog = open(shell);

        EXPECT_EQ(dialog.text1->text(), c.shown);
        // The old proxy is selected so that typing replaces it; the time-out field is left alone
        // on purpose.
        dialog.text2->selectAll();
        QTest::keyClicks(dialog.text2, newProxy);
        dialog.click("Command1");
        flushDeferredDeletes();

        expectStored(c.saved, c.proxyAfter);
        // The proxy reaches the store only if the time-out could be converted, so the expected
        // proxy also tells whether a message appears and whether the dialog closes.
        const bool converted = c.proxyAfter == newProxy;
        EXPECT_EQ(recorder.texts(), converted ? QStringList() : QStringList{TimeoutField::acceptedInput()});
        EXPECT_EQ(dialog.window.isNull(), converted);
    }
}

TEST(SettingsDialog, FocusMovesFromUseProxyThroughTheFieldsToTheButtons)
{
    Shell shell{TestEnvironment::locations()};
    Settings *window = open(shell).window;

    QStringList order;
    const QWidget *widget = window->findChild<QCheckBox *>("Check1");
    // The focus chain is a ring that also holds labels, frames and the window itself. The walk
    // goes once round from the check box and notes only the widgets that Tab can reach.
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            order.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != window->findChild<QCheckBox *>("Check1"));

    EXPECT_EQ(order, QStringList({"Check1", "Text1", "Text2", "Command1", "Command2"}));
}

TEST(SettingsDialog, AStoreThatCannotBeWrittenIsReportedAndTheDialogStaysOpen)
{
    const QString path = TestEnvironment::locations().settingsFile;
    const QByteArray name = QFile::encodeName(path);
    // mkfifo does not create missing folders, so the parent has to exist before the pipe is made.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Neither can be replaced by the store; opening the pipe like a file would wait for ever.
    const struct {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"a folder", [&] { return QDir().mkpath(path); }},
        {"a pipe", [&] { return mkfifo(name.constData(), 0600) == 0; }},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Clears the path for the next obstacle: a settings file left by earlier tests in the
        // first round, the folder in the second.
        std::filesystem::remove_all(name.constData());
        ASSERT_TRUE(entry.make());
        MessageRecorder recorder;
        Shell shell{TestEnvironment::locations()};
        const Dialog dialog = open(shell);
        // A store that cannot be read opens like an empty one, with the default of 30, and no
        // message is shown until something is to be saved.
        EXPECT_EQ(dialog.text1->text(), "30");

        dialog.click("Command1");
        flushDeferredDeletes();

        ASSERT_EQ(recorder.messages().size(), 1);
        EXPECT_TRUE(recorder.messages()[0].text.contains(QDir::toNativeSeparators(path)));
        // A failed write carries the warning icon, unlike the plain message for seconds that
        // cannot be converted.
        EXPECT_EQ(recorder.messages()[0].icon, QMessageBox::Warning);
        ASSERT_FALSE(dialog.window.isNull());
        EXPECT_TRUE(dialog.window->isVisible());
    }
}
