/*
 * Exercises the run options window against the real settings file: what it shows on opening, what
 * OK and Cancel leave stored, whether its texts fit, and how it works by keyboard. The fixture
 * removes the settings file first, so each test starts from the defaults. Tests change widgets,
 * close the window, and then read the file again instead of asking the window.
 */
#include "gui/settings/RunOptionsWindow.h"
#include "core/settings/ProgramSettings.h"
#include "core/settings/RunSettings.h"
#include "support/LayoutCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

class RunOptionsWindowTest : public ::testing::Test
{
protected:
    RunOptionsWindowTest() { QFile::remove(TestEnvironment::locations().settingsFile); }

    // Destroys the previous window and builds a new one from the file, so calling it again is how
    // a test sees what was saved. Pointers into the old window end with it.
    RunOptionsWindow &open()
    {
        window = std::make_unique<RunOptionsWindow>(TestEnvironment::locations());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // Looks in the current window each time. A wrong name is reported, yet the null result is
    // still handed back and used.
    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QSpinBox *connections() const { return child<QSpinBox>("spnConnections"); }
    QCheckBox *repost() const { return child<QCheckBox>("chkRepost"); }
    QSpinBox *repostHours() const { return child<QSpinBox>("spnRepostHours"); }

    // Reads the file on each call, so it sees what a window has just saved and holds no copy of
    // its own.
    static RunSettings stored() { return RunSettings::read(TestEnvironment::locations()).settings; }

    std::unique_ptr<RunOptionsWindow> window;
};

} // namespace

TEST_F(RunOptionsWindowTest, ShowsTheStoredValuesAndOkSavesWhatIsSet)
{
    open();
    // Nothing stored: one page at a time and nothing skipped, with 24 hours offered.
    EXPECT_EQ(connections()->value(), 1);
    EXPECT_FALSE(repost()->isChecked());
    // The hours field keeps its value while it is disabled; the check box alone decides whether
    // that value counts.
    EXPECT_FALSE(repostHours()->isEnabled());
    EXPECT_EQ(repostHours()->value(), 24);

    connections()->setValue(16);
    repost()->setChecked(true);
    EXPECT_TRUE(repostHours()->isEnabled());
    repostHours()->setValue(48);
    child<QPushButton>("cmdOK")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored().connections, 16);
    EXPECT_EQ(stored().repostAfterHours, 48);

    open();
    EXPECT_EQ(connections()->value(), 16);
    EXPECT_TRUE(repost()->isChecked());
    EXPECT_EQ(repostHours()->value(), 48);
    // Both values are moved away from the stored 16 and 48, so a Cancel that saved either of them
    // would be noticed.
    repost()->setChecked(false);
    connections()->setValue(3);
    child<QPushButton>("cmdCancel")->click();
    EXPECT_EQ(stored().connections, 16);
    EXPECT_EQ(stored().repostAfterHours, 48);

    open();
    repost()->setChecked(false);
    child<QPushButton>("cmdOK")->click();
    // Unticking stores no hours at all, not zero: the setting reads back as nullopt and its entry
    // in the file as empty text.
    EXPECT_EQ(stored().repostAfterHours, std::nullopt);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("run", "repost_after_hours"), "");
}

TEST_F(RunOptionsWindowTest, FitsItsTextsAtTheDefaultFontAndALargerOne)
{
    const QFont defaultFont = QApplication::font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = defaultFont;
        // With a default of 10 points the second round uses 15. The font is set before open() so
        // that the window is laid out with it from the start.
        font.setPointSizeF(defaultFont.pointSizeF() * scale);
        QApplication::setFont(font);
        open();
        QCoreApplication::processEvents();
        const QStringList problems = LayoutCheck::problems(window.get());
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    // The font belongs to the whole application and would otherwise carry over into later tests of
    // the same process.
    QApplication::setFont(defaultFont);
}

// Tab goes round the controls in their reading order (the hours only while they count), Alt and
// the underlined letter reach the two settings, Enter is OK and Escape is Cancel.
TEST_F(RunOptionsWindowTest, WorksFromTheKeyboard)
{
    // The hours field is disabled when reposting is off, so Tab must skip it then and stop at it
    // when it is on.
    for (const bool repostOn : {false, true}) {
        SCOPED_TRACE(repostOn);
        RunSettings settings;
        if (repostOn)
            settings.repostAfterHours = 24;
        // save() returns something that converts to true on failure, hence the reversed check.
        ASSERT_FALSE(settings.save(TestEnvironment::locations()));
        open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(QApplication::focusWidget(), connections());

        QList<QWidget *> expected{connections(), repost()};
        if (repostOn)
            expected.append(repostHours());
        // The first control is listed again at the end to prove that Tab wraps round: five entries
        // and four presses with reposting off, six and five with it on.
        expected += {child<QPushButton>("cmdOK"), child<QPushButton>("cmdCancel"), connections()};
        QList<QWidget *> reached{QApplication::focusWidget()};
        for (qsizetype step = 1; step < expected.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget());
        }
        EXPECT_EQ(reached, expected);
        window->close();
    }

    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy()) {
            EXPECT_FALSE(QKeySequence::mnemonic(label->text()).isEmpty()) << label->text().toStdString();
        }
    }
    // The focus is moved off the connections field first; otherwise Alt+P could do nothing and the
    // check would still pass.
    repost()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), connections());
    const bool wasChecked = repost()->isChecked();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    // A button's mnemonic clicks it the way a press shows, a moment later.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return repost()->isChecked() != wasChecked; }));
    EXPECT_EQ(QApplication::focusWidget(), repost());

    // Escape leaves the stored values alone.
    const RunSettings before = stored();
    // Picks a number that differs from the stored one, so an Escape that saved would show: 7
    // normally, 8 if 7 is what is stored.
    connections()->setValue(before.connections == 7 ? 8 : 7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored().connections, before.connections);
    EXPECT_EQ(stored().repostAfterHours, before.repostAfterHours);

    // Enter in the spin box is OK.
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    connections()->setFocus();
    connections()->setValue(12);
    QTest::keyClick(connections(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored().connections, 12);
}
