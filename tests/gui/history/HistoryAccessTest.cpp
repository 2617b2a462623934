/*
 * Checks that the history window can be read and operated: what it shows when its database cannot
 * be opened, the keyboard order and names of its controls, the layout at two font sizes, and the
 * timing bars with their legend. Tests prepare the history on disk before they open the window,
 * then find its widgets by object name. The timing test reads pixels from a picture of the table,
 * since the bars are painted and not widgets.
 */
#include "HistoryWindowFixture.h"

#include "gui/history/TargetsModel.h"
#include "gui/history/TimingPhases.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/update/Update.h"
#include "support/LayoutCheck.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

class HistoryAccess : public HistoryWindowFixture
{
protected:
    // A run with every kind of ending, its buttons all enabled.
    void recordMixedRun()
    {
        recordRun({accepted(1), refused(2, 404), failed(3, "Connection reset by peer"),
                   failed(4, "Timeout was reached", 5000)},
                  RunOutcome::Stopped, 6);
    }
};

} // namespace

TEST_F(HistoryAccess, AHistoryThatCannotBeOpenedShowsWhyInPlaceOfTheTables)
{
    // Two ways to be unusable: a folder where the file should be, and a file whose content is not
    // a database.
    const std::function<void()> spoil[] = {
        [] { ASSERT_TRUE(QDir().mkpath(historyPath())); },
        [] { TestEnvironment::writeFile(historyPath(), QByteArray(4096, 'x')); },
    };
    for (const auto &makeUnusable : spoil) {
        // The first pass leaves a folder at this path, which has to go before the second can write
        // a file there. On the first pass there is nothing to remove.
        QDir(historyPath()).removeRecursively();
        removeHistory();
        makeUnusable();
        openWindow();

        auto *reason = child<QLabel>("historyUnavailable");
        EXPECT_TRUE(reason->isVisible());
        EXPECT_TRUE(reason->text().contains(QDir::toNativeSeparators(historyPath()))) << reason->text().toStdString();
        EXPECT_FALSE(runsView()->isVisible());
        EXPECT_FALSE(targetsView()->isVisible());
        // Neither a run in progress nor a refresh may start the poll timer while there is no
        // history to read.
        window->setRunInProgress(true);
        window->refresh();
        EXPECT_FALSE(window->findChild<QTimer *>("historyPoll")->isActive());
        // Closes this pass's window before the next pass replaces what is at the path.
        window.reset();
    }
}

TEST_F(HistoryAccess, TabReachesEveryControlInOrderAndEachHasAName)
{
    // Tab skips disabled buttons, so the order below needs a run that enables all four of them.
    recordMixedRun();
    openWindow();
    window->activateWindow();
    // Keyboard focus exists only in an active window; without the wait, focusWidget() could be
    // null when the first key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    runsView()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return runsView()->hasFocus(); }));

    const QList<QWidget *> expected{runsView(),
                                    child<QPushButton>("resubmitButton"),
                                    child<QPushButton>("resumeButton"),
                                    child<QPushButton>("exportButton"),
                                    child<QPushButton>("deleteButton"),
                                    child<QComboBox>("targetFilter"),
                                    targetsView(),
                                    child<QPlainTextEdit>("targetDetails"),
                                    child<QTabWidget>("answerTabs")->findChild<QTabBar *>(),
                                    child<QPlainTextEdit>("answerText"),
                                    child<QTabWidget>("historyTabs")->tabBar()};
    QList<QWidget *> reached{QApplication::focusWidget()};
    // Eleven controls are expected, so eleven Tabs give twelve entries: the first eleven are the
    // order and the twelfth shows that it wraps round. A table or text box that kept Tab for
    // itself would appear twice in a row.
    for (qsizetype step = 1; step < expected.size() + 1; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    // Round the window and back to the runs.
    EXPECT_EQ(reached.mid(0, expected.size()), expected);
    EXPECT_EQ(reached.constLast(), runsView());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    for (QWidget *control : expected) {
        const auto *button = qobject_cast<QPushButton *>(control);
        // A button is announced by its text, while the other controls need an accessible name set.
        EXPECT_FALSE((button ? button->text() : control->accessibleName()).isEmpty())
            << control->objectName().toStdString();
        // Alt and a letter reach every button.
        if (button) {
            // The letter comes from the "&" in the text; without one the key sequence is empty.
            EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty()) << button->text().toStdString();
        }
    }
}

// Its size at either font is a row of the window size tests.
TEST_F(HistoryAccess, LaidOutTidilyAtTheDefaultAndALargerFont)
{
    // The font belongs to the whole application, so it is put back at the end; otherwise later
    // tests would run with the larger one.
    const QFont defaultFont = QApplication::font();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "default font" : "larger font");
        removeHistory();
        if (pass == 1) {
            // As a desktop set to 144 dots per inch shows the 9-point font.
            QFont larger = defaultFont;
            larger.setPointSizeF(defaultFont.pointSizeF() * 1.5);
            QApplication::setFont(larger);
        }
        // Recorded and opened after the font is set, so that the window computes its sizes from
        // it. Clearing the history first gives both passes the same single run.
        recordMixedRun();
        openWindow();
        QCoreApplication::processEvents();
        const QStringList problems = LayoutCheck::problems(window.get());
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        // Every column title shows whole.
        const QHeaderView *header = targetsView()->horizontalHeader();
        for (int column = 0; column < TargetsModel::ColumnCount - 1; ++column) {
            const QString title = targets()->headerData(column, Qt::Horizontal).toString();
            // A section narrower than its text would cut the title short.
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(title))
                << title.toStdString();
        }
        window.reset();
    }
    QApplication::setFont(defaultFont);
}

TEST_F(HistoryAccess, TimingBarsShareOneScaleShownInTheLegendAndTellThePhasesApartByPattern)
{
    TargetRecord slowAnswer = accepted(1);
    // The first byte arrives after 3 ms of 2500, which leaves 2497 ms for receiving; the earlier
    // phases are too thin to reach the sampled points.
    slowAnswer.nameLookupMs = 1;
    slowAnswer.connectMs = 2;
    slowAnswer.firstByteMs = 3;
    slowAnswer.totalMs = 2500;
    recordRun({slowAnswer, failed(2, "Timeout was reached", 5000)}, RunOutcome::Completed);
    openWindow();
    // A selected row is painted with the highlight, which would change the colours compared below.
    targetsView()->clearSelection();
    QCoreApplication::processEvents();
    const QImage picture = targetsView()->viewport()->grab().toImage();
    // Gives the colour at a fraction of the Timing cell's width, half-way down the row. The
    // picture is in device pixels, so the point is scaled: at a ratio of 2, (10, 5) is read at
    // (20, 10).
    const auto pixel = [&](int row, double across) {
        const QRect cell = targetsView()->visualRect(targets()->index(row, TargetsModel::Timing));
        const QPoint point(cell.left() + int(cell.width() * across), cell.center().y());
        return picture.pixelColor(point * picture.devicePixelRatio());
    };
    // Compared as 8-bit RGB, as the picture holds them.
    const auto isPhase = [](const QColor &colour, TimingPhases::Phase phase) {
        // A patterned phase is drawn in its colour and a lighter shade of it, so either one
        // counts.
        return colour.rgb() == TimingPhases::colour(phase).rgb()
               || colour.rgb() == TimingPhases::colour(phase).lighter(170).rgb();
    };

    EXPECT_EQ(child<QLabel>("timingLegendScale")->text(), "full width: 5000 ms");
    // The 5000 ms request fills its cell, most of it waiting for an answer, drawn plain.
    EXPECT_EQ(pixel(1, 0.5), TimingPhases::colour(TimingPhases::Waiting));
    EXPECT_EQ(pixel(1, 0.9), TimingPhases::colour(TimingPhases::Waiting));
    // The 2500 ms one reaches half-way, nearly all of it receiving, drawn as a pattern of two
    // shades; beyond its end is the cell's background.
    QSet<QRgb> receiving;
    // The bar ends at 2500 / 5000 = 0.5 of the cell, so samples from 0.2 to below 0.45 stay inside
    // it.
    for (double across = 0.2; across < 0.45; across += 0.01) {
        const QColor colour = pixel(0, across);
        EXPECT_TRUE(isPhase(colour, TimingPhases::Receiving)) << colour.name().toStdString();
        receiving.insert(colour.rgb());
    }
    // Both shades must turn up: a single one would mean a plain fill, which could be told apart by
    // colour alone.
    EXPECT_EQ(receiving.size(), 2);
    for (int phase = 0; phase < TimingPhases::Count; ++phase)
        EXPECT_FALSE(isPhase(pixel(0, 0.8), TimingPhases::Phase(phase))) << phase;

    // A set drops duplicates, so its size equals the number of phases only if no two share a
    // pattern.
    QSet<int> patterns;
    for (int phase = 0; phase < TimingPhases::Count; ++phase) {
        patterns.insert(TimingPhases::pattern(TimingPhases::Phase(phase)));
        const QString name = TimingPhases::name(TimingPhases::Phase(phase));
        EXPECT_TRUE(window->findChild<QLabel *>("timingLegend_" + name)) << name.toStdString();
    }
    EXPECT_EQ(patterns.size(), TimingPhases::Count);
}
