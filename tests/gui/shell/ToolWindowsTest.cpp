#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/update/Update.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

namespace {

int topLevelWindowsNamed(const QString &name)
{
    int count = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == name ? 1 : 0;
    return count;
}

} // namespace

// Each tool window opens from its menu item (and toolbar button), exists once, and choosing it
// again while another window is in front brings the same window forward.
TEST(ToolWindows, OpenFromMenuAndToolbarOnceAndComeToTheFront)
{
    struct Case {
        const char *window;
        const char *first;
        const char *again;
    };
    const Case cases[] = {
        {"Settings", "mnuSettings", "tbcust"},
        {"Settings", "tbcust", "mnuSettings"},
        {"MetaMaker", "mnuMeta", "mnuMeta"},
        {"frmAbout", "mnuAbout", "mnuAbout"},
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

        main->activateWindow();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == main; }));
        trigger(c.again);

        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == opened; }));
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(topLevelWindowsNamed(c.window), 1);
    }
}
