/*
 * Checks what the Engine Database window shows in three situations: a history that cannot be
 * opened, a change stored while the window is open, and use by keyboard alone. The starting files
 * are put in place first, in a folder of the test's own, and the window is then opened over them.
 * Widgets are found by object name, so renaming one in the window breaks the lookups here.
 */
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
    // 4096 bytes of one letter make a file that exists and has content but cannot be read as a
    // history, which is a different case from a missing one.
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
    // With the broken history gone, nothing records where the live list came from, so it is taken
    // in as one version with the source "found".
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
    // sendEvent delivers the event before it returns, so the new row can be checked without a
    // wait.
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
    // The last stored version is the oldest. It must not be the live one: the Use button is
    // disabled for that, and Tab passes over disabled widgets.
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
    // Seven Tabs for seven controls: the list ends with eight entries, the eighth showing that
    // focus wraps round to the table.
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
    // The No queued for this press changes nothing, and the window stays open for Escape below.
    button("useButton")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return button("useButton")->hasFocus(); }));
    QTest::keyClick(button("useButton"), Qt::Key_Return);
    EXPECT_EQ(messages.messages().size(), 1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
