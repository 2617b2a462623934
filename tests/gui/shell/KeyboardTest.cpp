/*
 * Drives the program by keyboard alone, from the File menu through a submission run to the Next
 * button of the update dialog. The fixture points the settings at a local sandbox server and fills
 * in a site before any key is sent. One test then walks a table of cases, each with a preparation,
 * a key and an expected outcome. The cases share one window and run in order, since several start
 * from the state the one before them left.
 */
#include "core/run/SubmissionRun.h"
#include "core/settings/Endpoints.h"
#include "core/settings/ProgramSettings.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "gui/update/Update.h"
#include "sandbox/SandboxServer.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace std::chrono_literals;

namespace {

class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to be up first, because its base URL and port are written into the
        // configuration below.
        ASSERT_TRUE(server.start());
        const QByteArray base = QByteArray::fromStdString(server.baseUrl());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "VendorWebBase=" + base
                                       + "\nSubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", base + "/ffa/1/links.cgi\r\n");
        // The delay keeps the run going long enough for the polling in the Submit! case to see it
        // running.
        server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
        // Save returns a value that tests true on failure, hence ASSERT_FALSE.
        ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "5"));
        window = shell.showMain();
        window->setUrlOpener([this](const QUrl &url) { opened.append(url.toString()); });
        window->run().setPauseInterval(20ms);
        window->setFieldText("TxtPostTitle", "My Site");
        window->setFieldText("TxtPostUrl", "http://mysite.test/");
        window->setFieldText("TxtPostEmail", "me@mysite.test");
        window->setFieldText("Text6", "About my site");
        window->setFieldText("Combo1", "Personal");
        // Dismisses the summary as soon as it shows, so that the run can end with nobody there to
        // press the button.
        All_Done::setShownHook([](All_Done &summary) { summary.findChild<QPushButton *>("Command1")->click(); });
    }

    // The hook is static and would outlive this fixture, so it is cleared for the tests that
    // follow.
    ~Keyboard() override { All_Done::setShownHook({}); }

    // Makes the window the active one, as a person's click on it would, and gives the key
    // focus to the widget.
    template<typename T> static T *focus(T *widget, Qt::FocusReason reason = Qt::MouseFocusReason)
    {
        QWidget *top = widget->window();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top));
        widget->setFocus(reason);
        EXPECT_TRUE(TestEnvironment::waitUntil([widget] { return widget->hasFocus(); }));
        return widget;
    }

    template<typename T> T *child(const char *name) const { return window->findChild<T *>(QLatin1String(name)); }

    SandboxServer server;
    MessageRecorder messages;
    Shell shell{TestEnvironment::locations()};
    FrmMain *window = nullptr;
    QStringList opened;
    // A QPointer turns null if the dialog is deleted on closing; the last case accepts either a
    // deleted or a hidden dialog.
    QPointer<Update> update;
};

} // namespace

TEST_F(Keyboard, ReachesEveryCommand)
{
    struct Case {
        const char *what;
        // Brings the window into the state of the case; the key goes to the focused widget.
        std::function<void()> prepare;
        // Qt::Key_unknown means that no key is sent and only the outcome is awaited.
        Qt::Key key;
        std::function<bool()> outcome;
    };
    const Case cases[] = {
        {"F10 opens the File menu", [this] { focus(child<QWidget>("TxtPostTitle")); }, Qt::Key_F10,
         [this] { return QApplication::activePopupWidget() == child<QMenu>("Menu_file"); }},
        {"Tab reaches the link on the Welcome tab",
         [this] {
             // The File menu opened by the case before is still up and would take the Tab key.
             if (QWidget *popup = QApplication::activePopupWidget())
                 popup->close();
             child<QTabWidget>("SSTab1")->setCurrentIndex(0);
             // Starting on the tab bar makes the link the next stop for a single Tab.
             focus(child<QTabWidget>("SSTab1")->tabBar(), Qt::TabFocusReason);
         },
         Qt::Key_Tab, [this] { return QApplication::focusWidget() == child<QLabel>("Label9"); }},
        {"Enter opens the link", [] {}, Qt::Key_Return,
         [this] { return opened == QStringList{Endpoints::VendorWebBase(TestEnvironment::locations()) + "/"}; }},
        {"Enter on Submit! starts a run and STOP! takes the focus",
         [this] {
             child<QTabWidget>("SSTab1")->setCurrentIndex(3);
             focus(child<QPushButton>("Command1"));
         },
         Qt::Key_Return,
         [this] { return window->run().isRunning() && QApplication::focusWidget() == child<QPushButton>("Command2"); }},
        {"Submit! has the focus again when the run has ended", [] {}, Qt::Key_unknown,
         [this] { return !window->run().isRunning() && window->focusWidget() == child<QPushButton>("Command1"); }},
        {"Enter after a download presses Next",
         [this] {
             update = shell.showUpdate();
             focus(update->findChild<QPushButton *>("Command1"))->click();
             // Enter reaches Next only through its being the default button, as the click left the
             // focus elsewhere.
             EXPECT_TRUE(update->findChild<QPushButton *>("Command4")->isDefault());
         },
         Qt::Key_Return, [this] { return (!update || !update->isVisible()) && shell.mainWindow() == window; }},
    };
    for (const Case &c : cases) {
        c.prepare();
        if (c.key != Qt::Key_unknown)
            QTest::keyClick(QApplication::focusWidget(), c.key);
        // EXPECT lets the later cases run after a failure, though they may then fail for the same
        // cause.
        EXPECT_TRUE(TestEnvironment::waitUntil(c.outcome, 5s)) << c.what;
    }
}
