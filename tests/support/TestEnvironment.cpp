/*
 * Gives a test process a throwaway home by pointing environment variables at a temporary folder,
 * then empties that folder after each test. The environment is the shared state:
 * isolateFromUserFolders sets it, and the path functions and locations read it back at each call,
 * so they give the isolated paths only once it has run. Keep its result until the tests end, since
 * destroying it deletes the folder.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

#include <gtest/gtest.h>

namespace TestEnvironment {

namespace {

// Folder names are appended directly to the root, so each needs its leading slash.
const std::pair<const char *, const char *> Folders[] = {
    {"XDG_CONFIG_HOME", "/config"},  {"XDG_DATA_HOME", "/data"},      {"XDG_CACHE_HOME", "/cache"},
    {"XDG_STATE_HOME", "/state"},    {"XDG_CONFIG_DIRS", "/etc-xdg"}, {"XDG_DATA_DIRS", "/usr-share"},
    {"XDG_RUNTIME_DIR", "/runtime"},
};

void makeEmptyFolders(const QString &root)
{
    for (const auto &[variable, folder] : Folders)
        QDir().mkpath(root + QLatin1String(folder));
    // The XDG specification wants the runtime folder accessible to its owner alone. This has to
    // follow the loop, which creates the folder.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Each test starts from empty folders, also when one process runs many (a test binary run by
// hand), as it does under ctest with a process per test: a history left by the test before
// would otherwise hold its runs.
class EmptyFoldersAfterEachTest : public ::testing::EmptyTestEventListener
{
public:
    explicit EmptyFoldersAfterEachTest(QString root)
        : m_root(std::move(root))
    {
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        QDir root(m_root);
        // Only the contents go: the root must survive because the environment variables still name
        // it.
        for (const QFileInfo &entry :
             root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // isDir() follows symbolic links, so a link to a folder is removed as a file and its
            // target stays untouched.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        makeEmptyFolders(m_root);
    }

private:
    QString m_root;
};

} // namespace

std::unique_ptr<QTemporaryDir> isolateFromUserFolders()
{
    auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velocast-test-XXXXXX"));
    // Returns before any variable is changed.
    if (!home->isValid())
        return nullptr;
    const QByteArray root = home->path().toLocal8Bit();
    qputenv("HOME", root);
    for (const auto &[variable, folder] : Folders)
        qputenv(variable, root + folder);
    makeEmptyFolders(home->path());
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyFoldersAfterEachTest(home->path()));
    // Qt reads this when the application object is constructed, so it must be set before then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *proxyVariable :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(proxyVariable);
    return home;
}

QString home()
{
    return qEnvironmentVariable("HOME");
}

QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

QString dataHome()
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}

DataLocations locations()
{
    // The config locations also include the folders from XDG_CONFIG_DIRS, hence its entry in the
    // table.
    return DataLocations::forUser(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << file.errorString().toStdString();
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline)
{
    QDeadlineTimer timer(deadline);
    // The condition is tested before the timer, so one that already holds succeeds even with a
    // zero deadline, and one met during the last pass still counts.
    while (!condition()) {
        if (timer.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace TestEnvironment
