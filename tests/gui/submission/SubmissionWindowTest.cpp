#include "sandbox/SandboxServer.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "core/submission/SubmissionRun.h"
#include "core/submission/SummaryText.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

class SubmissionWindow : public ::testing::Test
{
protected:
    SubmissionWindow()
    {
        EXPECT_TRUE(server.start());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
              "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        window.run().setPauseInterval(20ms);
        window.setFieldText("TxtPostTitle", "My Site");
        window.setFieldText("TxtPostUrl", "http://mysite.test/");
        window.setFieldText("TxtPostEmail", "me@mysite.test");
        window.setFieldText("Text6", "About my site");
        window.setFieldText("Combo1", "Personal");
        // Answers the modal summary the way a person would, remembering what it said.
        summaryWatch.setInterval(10);
        QObject::connect(&summaryWatch, &QTimer::timeout, [this] {
            if (auto *summary = qobject_cast<All_Done *>(QApplication::activeModalWidget())) {
                summaries.append(summary->findChild<QPlainTextEdit *>("Text1")->toPlainText());
                summary->findChild<QPushButton *>("Command1")->click();
            }
        });
        summaryWatch.start();
    }

    void writeDatabase(int pages)
    {
        QByteArray text;
        for (int page = 1; page <= pages; ++page)
            text += QByteArray::fromStdString(server.baseUrl()) + "/ffa/" + QByteArray::number(page) + "/links.cgi\r\n";
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", text);
    }

    template <typename T>
    T *child(const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }

    MessageRecorder messages;
    SandboxServer server;
    Shell shell;
    FrmMain &window = *shell.showMain();
    QTimer summaryWatch;
    QStringList summaries;
};

} // namespace

TEST_F(SubmissionWindow, LocksTheWindowWhileRunningAndEndsInTheSummary)
{
    writeDatabase(2);
    server.setFault("/ffa/2/links.cgi", {.delay = 400ms});
    child<QTabWidget>("SSTab1")->setCurrentIndex(3);
    child<QPushButton>("Command1")->click();

    ASSERT_TRUE(TestEnvironment::waitUntil([this] {
        return server.requestCount() == 2 && child<QProgressBar>("ProgressBar1")->value() == 1;
    }));
    auto *tabs = child<QTabWidget>("SSTab1");
    EXPECT_EQ(tabs->currentIndex(), 3);
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_FALSE(tabs->isTabEnabled(tab)) << tab;
    // The five fields are disabled themselves; the rest only lie on a locked tab.
    for (const char *field : {"TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text6"})
        EXPECT_TRUE(child<QWidget>(field)->testAttribute(Qt::WA_ForceDisabled)) << field;
    EXPECT_FALSE(child<QWidget>("Text1")->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(child<QPushButton>("Command1")->isVisible());
    EXPECT_TRUE(child<QPushButton>("Command2")->isVisible());
    EXPECT_TRUE(child<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->maximum(), 2);
    EXPECT_TRUE(child<QLineEdit>("Text7")->isVisible());
    EXPECT_EQ(window.windowTitle(), "My Site");

    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !summaries.isEmpty() && !window.run().isRunning(); }));
    EXPECT_EQ(summaries, QStringList{SummaryText(2).replace("\r\n", "\n")});
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_TRUE(tabs->isTabEnabled(tab)) << tab;
    for (const char *field : {"TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text6"})
        EXPECT_TRUE(child<QWidget>(field)->isEnabled()) << field;
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    EXPECT_FALSE(child<QPushButton>("Command2")->isVisible());
    EXPECT_FALSE(child<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("Text7")->isVisible());
    EXPECT_EQ(window.windowTitle(), "Velocast");

    // "OK" keeps the summary loaded; the next run's summary still tells its own count.
    ASSERT_NE(window.findChild<All_Done *>(), nullptr);
    writeDatabase(3);
    server.clearFaults();
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return summaries.size() == 2 && !window.run().isRunning(); }));
    EXPECT_TRUE(summaries[1].startsWith("Your Site has been submitted to 3 pages!"));
}

TEST_F(SubmissionWindow, StopShowsItsMessagesAndReturnsToIdle)
{
    writeDatabase(3);
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return child<QPushButton>("Command2")->isVisible(); }));
    child<QPushButton>("Command2")->click();

    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !window.run().isRunning(); }));
    EXPECT_EQ(messages.texts(), QStringList({"This might take a momment!", "Stoped"}));
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->value(), 1);
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    EXPECT_TRUE(summaries.isEmpty());
}

TEST_F(SubmissionWindow, ExitDuringARunEndsTheProgramAtOnce)
{
    writeDatabase(2);
    server.setFault("/ffa/1/links.cgi", {.hang = true});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return server.requestCount() == 1; }));

    QTimer::singleShot(0, [this] { child<QAction>("MenuExit")->trigger(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(SubmissionWindow, ClosingTheWindowDuringARunEndsTheProgramWithoutACrash)
{
    writeDatabase(2);
    server.setFault("/ffa/1/links.cgi", {.hang = true});
    child<QPushButton>("Command1")->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return server.requestCount() == 1; }));

    QTimer::singleShot(0, [this] { window.close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell.mainWindow(), nullptr);
}
