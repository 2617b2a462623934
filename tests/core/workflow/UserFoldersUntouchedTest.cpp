/*
 * Takes the core through a download, saved settings and a recorded run with its IndexNow notice,
 * all over one temporary folder, and then checks that a second one, set as HOME, is still empty.
 * The environment is changed before any core object exists, and one sandbox server answers for the
 * download, the pages, the search engines and the notice. HOME is examined last, once the run, the
 * notice and the history row are finished, so that late writes are seen too.
 */
#include "core/history/RunHistory.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/net/Inet.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "core/settings/TransferSettings.h"
#include "core/storage/DataLocations.h"
#include "core/versions/DatabaseDownload.h"
#include "core/versions/DatabaseStore.h"
#include "core/workflow/RunRecording.h"
#include "sandbox/SandboxServer.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class SilentView : public SubmissionView
{
public:
    SiteDetails siteDetails() const override
    {
        return sentDetails("Tea Garden", "http://tea.example/", "owner@tea.example", "Shopping", "Green teas");
    }
    void setCaption(const QString &) override {}
    void setRunning(bool) override {}
    void setStatusText(const QString &) override {}
    void setProgress(qsizetype, qsizetype) override {}
    void showMessage(const QString &) override {}
    void showSummary(qsizetype) override {}
};

// The names in a folder, ", " between them.
std::string everythingIn(const QString &folder)
{
    // Hidden entries matter most here, since the usual places under HOME, such as .config and
    // .local, begin with a dot. Without NoDotAndDotDot the list would never be empty.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QStringLiteral(", "))
        .toStdString();
}

} // namespace

// Every path in the core comes from the DataLocations it is handed. With HOME an empty folder
// and no XDG variable set, any file the core placed by asking the system for the user's
// folders would land under HOME; a download, saved settings and a recorded run with its
// IndexNow notice over a folder of the test's own must leave HOME empty.
TEST(DataLocations, WorkOverAFolderOfItsOwnLeavesHomeUntouched)
{
    // Declared first, so both folders are removed after everything below that may still hold files
    // in them is gone.
    const QTemporaryDir home;
    const QTemporaryDir own;
    ASSERT_TRUE(home.isValid() && own.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);

    SandboxServer server;
    ASSERT_TRUE(server.start());
    const QByteArray base = QByteArray::fromStdString(server.baseUrl());
    const DataLocations locations = DataLocations::inFolder(own.path());
    // The first entry sends the download to the sandbox, the second the search-engine submission.
    TestEnvironment::writeFile(locations.endpointsFiles.first(), "VendorWebBase=" + base + "\nSubmissionHost=127.0.0.1:"
                                                                     + QByteArray::number(server.port()) + "\n");
    const TransferSettings transfer{2, {}};
    // The result is true when saving failed, hence ASSERT_FALSE.
    ASSERT_FALSE(transfer.save(locations));
    IndexNowSettings indexNow;
    indexNow.key = QStringLiteral("0123456789abcdef");
    indexNow.endpoint = QString::fromUtf8(base + "/indexnow");
    // The notice needs the switch and a key together; the endpoint keeps it on the sandbox.
    indexNow.onSubmit = true;
    ASSERT_FALSE(indexNow.save(locations));

    Inet download;
    ASSERT_TRUE(DatabaseDownload::run(locations, download).stored());
    // Replaces the downloaded list with two sandbox pages, so the run does not go to the addresses
    // in the download.
    TestEnvironment::writeFile(locations.liveFile, base + "/ffa/1/links.cgi\r\n" + base + "/ffa/2/links.cgi\r\n");

    SilentView view;
    SubmissionRun run(view, locations);
    run.setPauseInterval(0ms);
    RunRecording recording(run, FrontEnd::Window, locations);
    run.Submit();
    // The notice follows the run, so the end of the run alone would leave it possibly still
    // writing.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !run.isRunning() && !recording.indexNow().isPending(); }, 30s));
    ASSERT_TRUE(recording.runId().has_value());
    // Opens the history afresh on each try; a failed open becomes a failed result and is simply
    // tried again.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const auto database = HistoryDatabase::open(locations.historyFile);
        const auto record = database ? RunHistory(database.value()).run(*recording.runId())
                                     : Result<std::optional<RunRecord>>::failure({});
        return record && record.value() && record.value()->outcome == RunOutcome::Completed;
    }));
    auto store = DatabaseStore::open(locations);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store.value().versions().value().isEmpty());

    EXPECT_EQ(everythingIn(home.path()), "");
    // An empty HOME would prove nothing if no file had been written, so the history and settings
    // must exist in the test's own folder.
    EXPECT_TRUE(QFile::exists(locations.historyFile));
    EXPECT_TRUE(QFile::exists(locations.settingsFile));
}
