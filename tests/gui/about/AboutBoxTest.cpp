/*
 * Opens the about box through a Shell and checks its texts, layout and fixed size, then that each
 * way of closing it destroys the window. Deletion is deferred in Qt, so the closing test delivers
 * the pending deletions itself before it looks.
 */
#include "gui/about/frmAbout.h"
#include "gui/shell/Shell.h"
#include "support/LayoutCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// deleteLater posts an event that normally waits for the event loop. No loop runs here, so the
// event is sent by hand.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(AboutBox, ShowsTitleVersionAndDescriptionInATidyFixedSizeModelessWindow)
{
    Shell shell{TestEnvironment::locations()};
    frmAbout *window = shell.showAbout();

    EXPECT_EQ(window->windowTitle(), "About Velocast");
    EXPECT_FALSE(window->isModal());
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->findChild<QLabel *>("lblTitle")->text(), "Velocast");
    EXPECT_EQ(window->findChild<QLabel *>("lblVersion")->text(), "Version 3.5.6");
    EXPECT_EQ(window->findChild<QLabel *>("lblDescription")->text(),
              "Subit your site to the top search engines and a ton of ffa pages.");
    EXPECT_FALSE(window->findChild<QLabel *>("lblDisclaimer")->text().isEmpty());
    EXPECT_FALSE(window->findChild<QLabel *>("picIcon")->pixmap().isNull());
    EXPECT_EQ(window->findChild<QFrame *>("Line1")->frameShape(), QFrame::HLine);
    EXPECT_EQ(window->findChild<QPushButton *>("cmdOK")->text(), "OK");
    const QStringList problems = LayoutCheck::problems(window);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST(AboutBox, OkEnterEscAndTheCloseBoxCloseIt)
{
    // Return and the keypad's Enter are separate key codes in Qt, so each is tried.
    const std::function<void(frmAbout *)> closers[] = {
        [](frmAbout *window) { window->findChild<QPushButton *>("cmdOK")->click(); },
        [](frmAbout *window) { QTest::keyClick(window, Qt::Key_Return); },
        [](frmAbout *window) { QTest::keyClick(window, Qt::Key_Enter); },
        [](frmAbout *window) { QTest::keyClick(window, Qt::Key_Escape); },
        [](frmAbout *window) { window->close(); },
    };
    for (const auto &closeWindow : closers) {
        // A new shell for each way of closing, so no window is carried over from the previous one.
        Shell shell{TestEnvironment::locations()};
        // QPointer turns null when its object is destroyed, which tells a deleted window from one
        // that is merely hidden.
        QPointer<frmAbout> window = shell.showAbout();

        closeWindow(window);
        flushDeferredDeletes();

        EXPECT_TRUE(window.isNull());
    }
}
