/*
 * Drives the meta tag window the way a person does: a Shell opens it, the helpers find its fields
 * by object name and fill them, and the buttons are clicked. What lands in the output box or on
 * the clipboard is compared with what buildMetaTagBlock returns for the same three texts, so these
 * tests check the wiring of the window, not the wording of the tags. Each test builds its own
 * Shell and so begins with a new window.
 */
#include "gui/tools/MetaMaker.h"
#include "core/site/MetaTagBlock.h"
#include "gui/shell/Shell.h"
#include "support/LayoutCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Carries out pending deleteLater calls. Qt leaves these events to a running event loop, and the
// test bodies run none.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void fill(MetaMaker *window, const QString &title, const QString &keywords, const QString &description)
{
    window->findChild<QLineEdit *>("Text1")->setText(title);
    window->findChild<QLineEdit *>("Text2")->setText(keywords);
    window->findChild<QLineEdit *>("Text3")->setText(description);
}

QPlainTextEdit *output(MetaMaker *window)
{
    return window->findChild<QPlainTextEdit *>("RichTextBox1");
}

} // namespace

TEST(MetaMaker, OpensEmptyInATidyFixedSizeModelessWindow)
{
    Shell shell{TestEnvironment::locations()};
    MetaMaker *window = shell.showMetaMaker();

    EXPECT_EQ(window->windowTitle(), "Meta Tag Builder");
    EXPECT_FALSE(window->isModal());
    // Equal minimum and maximum sizes are what stop the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->findChild<QLabel *>("Label1")->text(), "Title:");
    EXPECT_EQ(window->findChild<QLabel *>("Label2")->text(), "Keywords:");
    EXPECT_EQ(window->findChild<QLabel *>("Label3")->text(), "Description:");
    EXPECT_EQ(window->findChild<QPushButton *>("Command1")->text(), "Creat Meta Tag");
    EXPECT_EQ(window->findChild<QPushButton *>("Command2")->text(), "Cancel");
    for (const char *name : {"Text1", "Text2", "Text3"})
        EXPECT_TRUE(window->findChild<QLineEdit *>(name)->text().isEmpty()) << name;
    EXPECT_TRUE(output(window)->toPlainText().isEmpty());
    const QStringList problems = LayoutCheck::problems(window);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST(MetaMaker, CreatingReplacesTheWholeOutputWithTheBlockOfTheCurrentFields)
{
    Shell shell{TestEnvironment::locations()};
    MetaMaker *window = shell.showMetaMaker();
    fill(window, "First", "one", "first site");
    window->findChild<QPushButton *>("Command1")->click();

    // The second click must win over both the first block and the hand-typed line. The texts hold
    // characters special in HTML, and the description is empty.
    fill(window, "Tom & \"Jerry\"", "<b>", "");
    output(window)->appendPlainText("typed by hand");
    window->findChild<QPushButton *>("Command1")->click();

    const QString block = buildMetaTagBlock("Tom & \"Jerry\"", "<b>", "");
    // QPlainTextEdit gives its text back with plain "\n" between lines, so the CRLFs of the block
    // are reduced before comparing.
    EXPECT_EQ(output(window)->toPlainText(), QString(block).replace("\r\n", "\n"));
    EXPECT_FALSE(output(window)->toPlainText().contains("typed by hand"));
}

TEST(MetaMaker, CopiedTagsKeepTheirCrLfLineEnds)
{
    Shell shell{TestEnvironment::locations()};
    MetaMaker *window = shell.showMetaMaker();
    fill(window, "Title", "a, b", "About it");
    window->findChild<QPushButton *>("Command1")->click();

    output(window)->selectAll();
    output(window)->copy();

    // Here the block is compared unreduced: the copy has to put back the "\r" that the widget's
    // own text lacks.
    EXPECT_EQ(QApplication::clipboard()->text(), buildMetaTagBlock("Title", "a, b", "About it"));
}

TEST(MetaMaker, CancelEscAndTheCloseBoxCloseIt)
{
    const std::function<void(MetaMaker *)> closers[] = {
        [](MetaMaker *window) { window->findChild<QPushButton *>("Command2")->click(); },
        [](MetaMaker *window) { QTest::keyClick(window, Qt::Key_Escape); },
        [](MetaMaker *window) { window->close(); },
    };
    for (const auto &closeWindow : closers) {
        Shell shell{TestEnvironment::locations()};
        // QPointer turns null when its object is destroyed, so a window merely hidden would fail
        // the check below.
        QPointer<MetaMaker> window = shell.showMetaMaker();

        closeWindow(window);
        flushDeferredDeletes();

        EXPECT_TRUE(window.isNull());
    }
}
