#include "gui/settings/RunOptionsWindow.h"
#include "core/settings/ProgramSettings.h"
#include "core/settings/RunSettings.h"
#include "support/LayoutCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

class RunOptionsWindowTest : public ::testing::Test
{
protected:
    RunOptionsWindowTest() { QFile::remove(TestEnvironment::locations().settingsFile); }

    RunOptionsWindow &open()
    {
        window = std::make_unique<RunOptionsWindow>(TestEnvironment::locations());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QSpinBox *connections() const { return child<QSpinBox>("spnConnections"); }
    QCheckBox *repost() const { return child<QCheckBox>("chkRepost"); }
    QSpinBox *repostHours() const { return child<QSpinBox>("spnRepostHours"); }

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
    repost()->setChecked(false);
    connections()->setValue(3);
    child<QPushButton>("cmdCancel")->click();
    EXPECT_EQ(stored().connections, 16);
    EXPECT_EQ(stored().repostAfterHours, 48);

    open();
    repost()->setChecked(false);
    child<QPushButton>("cmdOK")->click();
    EXPECT_EQ(stored().repostAfterHours, std::nullopt);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("run", "repost_after_hours"), "");
}

TEST_F(RunOptionsWindowTest, FitsItsTextsAtTheDefaultFontAndALargerOne)
{
    const QFont defaultFont = QApplication::font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = defaultFont;
        font.setPointSizeF(defaultFont.pointSizeF() * scale);
        QApplication::setFont(font);
        open();
        QCoreApplication::processEvents();
        const QStringList problems = LayoutCheck::problems(window.get());
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    QApplication::setFont(defaultFont);
}
