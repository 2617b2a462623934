#include "core/settings/ProgramSettings.h"
#include "gui/about/frmAbout.h"
#include "gui/indexnow/IndexNowWindow.h"
#include "gui/settings/Settings.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "gui/tools/MetaMaker.h"
#include "gui/update/Update.h"
#include "support/LayoutCheck.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

// Opens one window the way the program does; the window is shown when it returns.
struct Window {
    const char *name;
    std::function<QWidget *(Shell &)> open;
    // Its size at the default font: the drawn size.
    QSize drawn;
};

All_Done *openSummary(Shell &shell)
{
    // The summary belongs to the main window; shown without its modal loop, to be looked at.
    auto *summary = new All_Done(shell.showMain());
    summary->show();
    return summary;
}

const Window Windows[] = {
    {"FrmMain", [](Shell &shell) -> QWidget * { return shell.showMain(); }, {465, 290}},
    {"Settings", [](Shell &shell) -> QWidget * { return shell.showSettings(); }, {380, 296}},
    {"MetaMaker", [](Shell &shell) -> QWidget * { return shell.showMetaMaker(); }, {560, 0}},
    {"frmAbout", [](Shell &shell) -> QWidget * { return shell.showAbout(); }, {400, 196}},
    {"Update", [](Shell &shell) -> QWidget * { return shell.showUpdate(); }, {424, 189}},
    {"All_Done", [](Shell &shell) -> QWidget * { return openSummary(shell); }, {312, 213}},
    {"IndexNowWindow", [](Shell &shell) -> QWidget * { return shell.showIndexNow(); }, {540, 424}},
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
    void SetUp() override { ASSERT_FALSE(ProgramSettings::Save("inet", "timeout", "30")); }
    MessageRecorder messages;
};

} // namespace

TEST_F(WindowSize, EveryWindowKeepsItsDrawnSizeAtTheDefaultFont)
{
    for (const Window &w : Windows) {
        Shell shell;
        QWidget *window = w.open(shell);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << w.name;
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << w.name;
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
        Shell shell;
        QWidget *window = w.open(shell);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << w.name;
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << w.name;
        EXPECT_GT(drawnPart(window).width(), w.drawn.width()) << w.name;
        const QStringList problems = problemsInEveryState(window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    QApplication::setFont(defaultFont);
}
