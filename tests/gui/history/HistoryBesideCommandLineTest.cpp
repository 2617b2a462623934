#include "core/base/ApplicationInfo.h"
#include "core/run/SubmissionRun.h"
#include "core/settings/ProgramSettings.h"
#include "core/site/SubmissionFile.h"
#include "gui/history/HistoryWindow.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "sandbox/SandboxServer.h"
#include "support/FileDialogDriver.h"
#include "support/MessageRecorder.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

using namespace std::chrono_literals;

namespace {

struct CliResult {
    int exitCode = -1;
    QByteArray err;
};

// velocast-cli as another process on the same history, as from a terminal beside the window.
// The event loop keeps running while it does, as the window's would.
CliResult runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELOCAST_CLI), arguments);
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60s))
        << arguments.join(' ').toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

// The history files this process holds open although they were deleted: what a window keeps
// reading when another process took its write-ahead log for unused and removed it.
QStringList deletedHistoryFiles()
{
    QStringList held;
    for (const QFileInfo &descriptor :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = descriptor.symLinkTarget();
        if (target.contains(QStringLiteral("history.sqlite")) && target.endsWith(QStringLiteral(" (deleted)")))
            held.append(target);
    }
    return held;
}

} // namespace

// A new user's first session: the window runs once, the command line lists the history and
// runs too, then the window's History is opened. The window's file dialog has been listing the
// data folder all the while, beside history.sqlite and its -wal and -shm.
TEST(HistoryBesideCommandLine, TheWindowStillReadsTheHistoryAfterTheCommandLineUsedIt)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                               "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port())
                                   + "\nVendorWebBase=" + QByteArray::fromStdString(server.baseUrl()) + "\n");
    ASSERT_EQ(ProgramSettings(TestEnvironment::locations())
                  .Save(QStringLiteral("inet"), QStringLiteral("timeout"), QStringLiteral("10")),
              std::nullopt);
    const CliResult download = runCli({QStringLiteral("update-database")});
    ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();

    MessageRecorder messages;
    All_Done::setShownHook([](All_Done &summary) { summary.findChild<QPushButton *>("Command1")->click(); });
    Shell shell{TestEnvironment::locations()};
    FrmMain &window = *shell.showMain();
    window.run().setPauseInterval(20ms);

    const SiteDetails details = sentDetails("My Site", "http://mysite.test/", "me@mysite.test", "Personal", "About it");
    const QString site = TestEnvironment::home() + QStringLiteral("/mysite.vlf");
    ASSERT_FALSE(SaveSubmissionFile(site, details));
    FileDialogDriver dialogs;
    dialogs.chooseNext(site);
    window.mnuOpen_Click();

    // The dialog's folder model lists the data folder again when the run adds the history's
    // -wal and -shm beside history.sqlite; the command line comes after that.
    const auto *folder = window.findChild<QFileDialog *>(QStringLiteral("CommonDialog1"))
                             ->findChild<QFileSystemModel *>();
    ASSERT_NE(folder, nullptr);
    const QString dataFolder = TestEnvironment::locations().dataFolder();
    bool listedWithWal = false;
    QObject::connect(folder, &QFileSystemModel::directoryLoaded, [&](const QString &path) {
        listedWithWal = listedWithWal
                        || (QFileInfo(path) == QFileInfo(dataFolder)
                            && QFile::exists(dataFolder + "/history.sqlite-wal"));
    });
    window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !window.run().isRunning(); }, 60s));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return listedWithWal; }));

    const CliResult history = runCli({QStringLiteral("history")});
    EXPECT_EQ(history.exitCode, 0) << history.err.toStdString();
    const CliResult submit = runCli(
        {QStringLiteral("submit"), site, QStringLiteral("--email"), QStringLiteral("me@mysite.test")});
    EXPECT_EQ(submit.exitCode, 0) << submit.err.toStdString();
    const QStringList deleted = deletedHistoryFiles();
    EXPECT_TRUE(deleted.isEmpty()) << deleted.join(QLatin1Char('\n')).toStdString();

    window.mnuHistory_Click();
    // The window Options > History just opened.
    HistoryWindow *historyWindow = shell.showHistory();
    ASSERT_NE(historyWindow, nullptr);
    const auto *unavailable = historyWindow->findChild<QLabel *>(QStringLiteral("historyUnavailable"));
    ASSERT_NE(unavailable, nullptr);
    EXPECT_FALSE(unavailable->isVisible()) << unavailable->text().toStdString();
    const auto *runs = historyWindow->findChild<QTableView *>(QStringLiteral("runsTable"));
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs->model()->rowCount(), 2);
    EXPECT_EQ(messages.texts(), QStringList());
    All_Done::setShownHook({});
}
