/*
 * Starts a fresh shell, goes through Main() and the update dialog's Command2, then works the tool
 * windows by triggering the main window's named actions. One test reads the order and captions of
 * the Options menu; the other takes each listed window through opening, losing the front, coming
 * back and being closed. Activation arrives through the event loop, so the second test waits for
 * it before judging the window.
 */
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/update/Update.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace {

int topLevelWindowsNamed(const QString &name)
{
    int count = 0;
    // topLevelWidgets() lists hidden windows too, so a second copy that was created but not shown
    // still counts.
    for (const QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == name ? 1 : 0;
    return count;
}

} // namespace

// The Options menu keeps its own items first, in their order; the program's later windows are
// appended after them.
TEST(ToolWindows, OptionsMenuListsTheItemsInOrder)
{
    MessageRecorder recorder;
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    shell.updateDialog()->Command2_Click();
    QStringList items;
    for (const QAction *action : shell.mainWindow()->findChild<QMenu *>("mnuOptins")->actions())
        items.append(action->objectName() + QLatin1Char('=') + action->text());
    const QStringList expected = {
        "mnuMeta=Meta Tag Builder",          "mnuSettings=Settings", "mnuHistory=History",
        "mnuEngineDatabase=Engine Database", "mnuIndexNow=IndexNow", "mnuRunOptions=Run Options",
        "mnuUpdateServices=Update Services"};
    // Only the first seven entries are compared: items appended later pass, while a missing one
    // shifts or shortens the list and fails.
    EXPECT_EQ(items.mid(0, expected.size()), expected);
}

// Each tool window opens from its menu item (and toolbar button), with its title, exists once,
// and choosing it again while another window is in front brings the same window forward.
// Closing it destroys it.
TEST(ToolWindows, OpenFromMenuAndToolbarOnceAndComeToTheFront)
{
    struct Case {
        const char *window;
        const char *first;
        const char *again;
        const char *title;
    };
    const Case cases[] = {
        {"Settings", "mnuSettings", "tbcust", "Settings"},
        {"Settings", "tbcust", "mnuSettings", "Settings"},
        {"MetaMaker", "mnuMeta", "mnuMeta", "Meta Tag Builder"},
        {"frmAbout", "mnuAbout", "mnuAbout", "About Velocast"},
        {"HistoryWindow", "mnuHistory", "mnuHistory", "History"},
        {"EngineDatabaseWindow", "mnuEngineDatabase", "mnuEngineDatabase", "Engine Database"},
        {"RunOptionsWindow", "mnuRunOptions", "mnuRunOptions", "Run Options"},
        {"UpdateServicesWindow", "mnuUpdateServices", "mnuUpdateServices", "Update Services"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        MessageRecorder recorder;
        Shell shell{TestEnvironment::locations()};
        shell.Main();
        shell.updateDialog()->Command2_Click();
        FrmMain *main = shell.mainWindow();
        const auto trigger = [&](const char *action) { main->findChild<QAction *>(action)->trigger(); };

        trigger(c.first);
        QWidget *opened = nullptr;
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            opened = QApplication::activeWindow();
            return opened && opened->objectName() == c.window;
        }));
        EXPECT_FALSE(opened->isModal());

        // The main window has to be in front first; otherwise the tool window would still be
        // active and the second trigger would prove nothing.
        main->activateWindow();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == main; }));
        trigger(c.again);

        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == opened; }));
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(topLevelWindowsNamed(c.window), 1);
        EXPECT_EQ(opened->windowTitle(), c.title);

        const QPointer<QWidget> closing = opened;
        closing->close();
        // A deferred delete is not carried out by the close itself, so it is delivered here by
        // hand. The QPointer turns null only when the widget is really destroyed, not when it is
        // merely hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closing.isNull());
    }
}
