#include "core/history/RunLedger.h"
#include "core/settings/ProgramSettings.h"
#include "core/versions/DatabaseStore.h"
#include "gui/about/frmAbout.h"
#include "gui/database/EngineDatabaseWindow.h"
#include "gui/database/ImportPreviewDialog.h"
#include "gui/database/PruneDialog.h"
#include "gui/history/HistoryWindow.h"
#include "gui/indexnow/IndexNowWindow.h"
#include "gui/settings/Settings.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "gui/tools/MetaMaker.h"
#include "gui/update/Update.h"
#include "support/LayoutCheck.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include <functional>

namespace {

// Opens one window the way the program does; the window is shown when it returns.
struct Window {
    const char *name;
    std::function<QWidget *(Shell &)> open;
    // Its size at the default font: the drawn size.
    QSize drawn;
    // The windows of long lists open at their drawn size and may be made larger.
    bool fixedSize = true;
};

All_Done *openSummary(Shell &shell)
{
    // The summary belongs to the main window; shown without its modal loop, to be looked at.
    auto *summary = new All_Done(shell.showMain());
    summary->show();
    return summary;
}

// An engine database with one page that failed in each of the last three runs, and one that
// did not, so that the prune dialog shows a proposal and its Remove button.
void writeEngineDatabaseWithADeadPage()
{
    const DataLocations locations = TestEnvironment::locations();
    TestEnvironment::writeFile(locations.liveFile, "http://ffa1.example/add.cgi\r\nhttp://ffa2.example/add.cgi\r\n");
    auto history = HistoryDatabase::open(locations.historyFile);
    ASSERT_TRUE(history.ok()) << history.error().toStdString();
    RunLedger ledger(history.value());
    for (int run = 0; run < DatabaseStore::DefaultFailedRuns; ++run) {
        RunStart start;
        start.url = QStringLiteral("http://tea.example/");
        start.pages = 2;
        const auto runId = ledger.beginRun(start);
        ASSERT_TRUE(runId.ok()) << runId.error().toStdString();
        TargetRecord dead;
        dead.position = 1;
        dead.address = QStringLiteral("http://ffa1.example/add.cgi");
        dead.state = 11;
        dead.error = QStringLiteral("Could not resolve host: ffa1.example");
        dead.startedAt = QDateTime::currentDateTimeUtc();
        TargetRecord alive = dead;
        alive.position = 2;
        alive.address = QStringLiteral("http://ffa2.example/add.cgi");
        alive.state = 12;
        alive.httpStatus = 200;
        alive.error.clear();
        ASSERT_EQ(ledger.appendTargets(runId.value(), {dead, alive}), std::nullopt);
        ASSERT_EQ(ledger.endRun(runId.value(), RunOutcome::Completed), std::nullopt);
    }
}

QWidget *openPruneDialog(Shell &shell)
{
    writeEngineDatabaseWithADeadPage();
    EngineDatabaseWindow *window = shell.showEngineDatabase();
    window->findChild<QPushButton *>(QStringLiteral("pruneButton"))->click();
    auto *dialog = window->findChild<PruneDialog *>();
    // The proposal and its Remove button show once the plan is made.
    if (!dialog || !TestEnvironment::waitUntil([dialog] { return !dialog->isPlanning(); }))
        return nullptr;
    return dialog;
}

// The preview of a file with entries of every kind, over the window that would show it.
QWidget *openImportPreview(Shell &shell)
{
    const QString file = TestEnvironment::home() + QStringLiteral("/my-list.txt");
    TestEnvironment::writeFile(file, "http://ffa1.example/add.cgi\r\nmailto:owner@tea.example\r\n"
                                     "http://ffa1.example/add.cgi\r\nhttp://ffa2.example/add.cgi\r\n");
    const auto preview = DatabaseStore::importPreview(file);
    if (!preview)
        return nullptr;
    auto *dialog = new ImportPreviewDialog(preview.value(), shell.showEngineDatabase());
    dialog->show();
    return dialog;
}

const Window Windows[] = {
    {"FrmMain", [](Shell &shell) -> QWidget * { return shell.showMain(); }, {465, 290}},
    {"Settings", [](Shell &shell) -> QWidget * { return shell.showSettings(); }, {380, 296}},
    {"MetaMaker", [](Shell &shell) -> QWidget * { return shell.showMetaMaker(); }, {560, 0}},
    {"frmAbout", [](Shell &shell) -> QWidget * { return shell.showAbout(); }, {400, 196}},
    {"Update", [](Shell &shell) -> QWidget * { return shell.showUpdate(); }, {424, 189}},
    {"All_Done", [](Shell &shell) -> QWidget * { return openSummary(shell); }, {312, 213}},
    {"HistoryWindow", [](Shell &shell) -> QWidget * { return shell.showHistory(); }, {920, 680}, false},
    {"EngineDatabaseWindow", [](Shell &shell) -> QWidget * { return shell.showEngineDatabase(); }, {1080, 600}, false},
    {"PruneDialog", openPruneDialog, {760, 400}, false},
    {"ImportPreviewDialog", openImportPreview, {520, 440}, false},
    {"IndexNowWindow", [](Shell &shell) -> QWidget * { return shell.showIndexNow(); }, {540, 506}},
};

// The client area of the main window is drawn below its menu bar.
QSize drawnPart(QWidget *window)
{
    if (auto *main = qobject_cast<FrmMain *>(window))
        return {main->width(), main->height() - main->menuBar()->height()};
    return window->size();
}

// Everything each window shows: every tab of the main window, and its running state.
QStringList problemsInEveryState(QWidget *window)
{
    QStringList found;
    const auto look = [&found, window](const QString &state) {
        QCoreApplication::processEvents();
        for (const QString &problem : LayoutCheck::problems(window))
            found.append(QStringLiteral("%1 %2: %3").arg(window->objectName(), state, problem));
    };
    // The key file check's verdict box holds three lines; the last shows whole.
    if (auto *verdict = window->findChild<QPlainTextEdit *>(QStringLiteral("txtCheckResult"))) {
        verdict->setPlainText(QStringLiteral("The first line of the verdict\nthe second\nand the third"));
        QCoreApplication::processEvents();
        QTextCursor end(verdict->document());
        end.movePosition(QTextCursor::End);
        if (verdict->verticalScrollBar()->maximum() > 0
            || verdict->cursorRect(end).bottom() >= verdict->viewport()->height())
            found.append(QStringLiteral("%1: the verdict's third line is cut or scrolls (%2 of %3 pixels)")
                             .arg(window->objectName())
                             .arg(verdict->cursorRect(end).bottom() + 1)
                             .arg(verdict->viewport()->height()));
    }
    auto *main = qobject_cast<FrmMain *>(window);
    if (!main) {
        look(QString());
        return found;
    }
    auto *tabs = main->findChild<QTabWidget *>("SSTab1");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        look(tabs->tabText(tab));
    }
    main->setRunning(true);
    look(QStringLiteral("running"));
    main->setRunning(false);
    return found;
}

class WindowSize : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "30")); }
    MessageRecorder messages;
};

} // namespace

TEST_F(WindowSize, EveryWindowKeepsItsDrawnSizeAtTheDefaultFont)
{
    for (const Window &w : Windows) {
        Shell shell{TestEnvironment::locations()};
        QWidget *window = w.open(shell);
        ASSERT_TRUE(window) << w.name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << w.name;
        EXPECT_EQ(window->minimumSize() == window->maximumSize(), w.fixedSize) << w.name;
        EXPECT_EQ(drawnPart(window).width(), w.drawn.width()) << w.name;
        // The meta tag builder's height follows its monospaced output font.
        if (w.drawn.height() > 0) {
            EXPECT_EQ(drawnPart(window).height(), w.drawn.height()) << w.name;
        }
        const QStringList problems = problemsInEveryState(window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
}

TEST_F(WindowSize, EveryWindowGrowsWithALargerFontAndClipsNothing)
{
    // As a desktop set to 144 dots per inch shows the 9-point font.
    const QFont defaultFont = QApplication::font();
    QFont larger = defaultFont;
    larger.setPointSizeF(defaultFont.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    for (const Window &w : Windows) {
        Shell shell{TestEnvironment::locations()};
        QWidget *window = w.open(shell);
        ASSERT_TRUE(window) << w.name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << w.name;
        EXPECT_EQ(window->minimumSize() == window->maximumSize(), w.fixedSize) << w.name;
        EXPECT_GT(drawnPart(window).width(), w.drawn.width()) << w.name;
        const QStringList problems = problemsInEveryState(window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    QApplication::setFont(defaultFont);
}
