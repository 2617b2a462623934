#include "EngineDatabaseFixture.h"

#include "gui/database/VersionsModel.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/update/Update.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace {

class EngineDatabaseAccess : public EngineDatabaseFixture
{
};

} // namespace

TEST_F(EngineDatabaseAccess, AHistoryThatCannotBeOpenedShowsWhyAndNothingIsLost)
{
    const QByteArray live = listOf({page(1)});
    TestEnvironment::writeFile(locations.liveFile, live);
    TestEnvironment::writeFile(locations.historyFile, QByteArray(4096, 'x'));
    openWindow();

    auto *reason = child<QLabel>("databaseUnavailable");
    EXPECT_TRUE(reason->isVisible());
    EXPECT_TRUE(reason->text().contains(QDir::toNativeSeparators(locations.historyFile)))
        << reason->text().toStdString();
    EXPECT_FALSE(versionsView()->isVisible());
    EXPECT_EQ(liveBytes(), live);

    // Once the history can be opened, the next look shows the versions.
    ASSERT_TRUE(QFile::remove(locations.historyFile));
    window->refresh();
    EXPECT_TRUE(versionsView()->isVisible());
    ASSERT_EQ(versions()->rowCount(), 1);
    EXPECT_EQ(cell(versions(), 0, VersionsModel::Source), "found");
    EXPECT_EQ(liveBytes(), live);
}

TEST_F(EngineDatabaseAccess, AChangeMadeElsewhereShowsWhenTheWindowIsActivated)
{
    recordLive(listOf({page(1)}));
    openWindow();
    ASSERT_EQ(versions()->rowCount(), 1);

    // As the update dialog or velocast-cli would, while the window is open.
    const qint64 downloaded = recordLive(listOf({page(1), page(2)}));
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activation);

    ASSERT_EQ(versions()->rowCount(), 2);
    EXPECT_EQ(cell(versions(), 0, VersionsModel::Id), QString::number(downloaded));
    EXPECT_EQ(cell(versions(), 0, VersionsModel::Note), "live");
}

TEST_F(EngineDatabaseAccess, TabReachesEveryControlInOrderAndEscapeCloses)
{
    recordLive(listOf({page(1)}));
    recordLive(listOf({page(2)}));
    openWindow();
    chooseVersion(storedVersions().constLast().id);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    versionsView()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return versionsView()->hasFocus(); }));

    const QList<QWidget *> expected{versionsView(),
                                    button("useButton"),
                                    button("pruneButton"),
                                    button("importButton"),
                                    button("exportButton"),
                                    child<QListView>("addedEntries"),
                                    child<QListView>("removedEntries")};
    QList<QWidget *> reached{QApplication::focusWidget()};
    for (qsizetype step = 1; step < expected.size() + 1; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    EXPECT_EQ(reached.mid(0, expected.size()), expected);
    EXPECT_EQ(reached.constLast(), versionsView());
    for (QWidget *control : expected) {
        const auto *pushButton = qobject_cast<QPushButton *>(control);
        EXPECT_FALSE((pushButton ? pushButton->text() : control->accessibleName()).isEmpty())
            << control->objectName().toStdString();
    }

    // Enter on a focused button presses it, as Space does.
    messages.answerNext(false);
    button("useButton")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return button("useButton")->hasFocus(); }));
    QTest::keyClick(button("useButton"), Qt::Key_Return);
    EXPECT_EQ(messages.messages().size(), 1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(EngineDatabaseAccess, OpensFromTheOptionsMenuRightAfterHistoryOnce)
{
    Shell shell{TestEnvironment::locations()};
    shell.Main();
    shell.updateDialog()->Command2_Click();
    FrmMain *main = shell.mainWindow();
    const QList<QAction *> options = main->findChild<QMenu *>("mnuOptins")->actions();
    qsizetype history = -1;
    for (qsizetype index = 0; index < options.size(); ++index)
        history = options.at(index)->objectName() == "mnuHistory" ? index : history;
    ASSERT_GE(history, 0);
    ASSERT_LT(history + 1, options.size());
    QAction *item = options.at(history + 1);
    EXPECT_EQ(item->objectName(), "mnuEngineDatabase");
    EXPECT_EQ(item->text(), "Engine Database");

    item->trigger();
    QPointer<QWidget> opened;
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        opened = QApplication::activeWindow();
        return opened && opened->objectName() == "EngineDatabaseWindow";
    }));
    EXPECT_FALSE(opened->isModal());
    EXPECT_EQ(opened->windowTitle(), "Engine Database");

    main->activateWindow();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == main; }));
    item->trigger();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return QApplication::activeWindow() == opened; }));
    int count = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == "EngineDatabaseWindow" ? 1 : 0;
    EXPECT_EQ(count, 1);
}
