/*
 * Runs DatabaseDownload against a local SandboxServer and checks the live file, the reported
 * outcome and the version history. The fixture starts the server, points the vendor web base at it
 * and stores a time-out; a test then sets pages or faults and calls run, or fetch followed by
 * store. Settings are saved under the same locations that run is given, so a test steers a
 * download by saving a setting first. Two tables check the reading of the time-out and the status
 * texts without any transfer.
 */
#include "core/versions/DatabaseDownload.h"
#include "core/base/ApplicationInfo.h"
#include "core/history/HistoryDatabase.h"
#include "core/net/Inet.h"
#include "core/settings/ProgramSettings.h"
#include "core/settings/TransferSettings.h"
#include "sandbox/SandboxServer.h"
#include "support/FileSizeLimit.h"
#include "support/SandboxEndpoints.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <filesystem>

#include <sys/stat.h>

using namespace std::chrono_literals;
using TestEnvironment::writeFile;

namespace {

const char *const DatabasePath = "/-update-/a-cgi.txt";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker differs from an empty result, which is a legitimate content of the live file in
    // one of the tests.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QByteArray readDatabase()
{
    return readFile(TestEnvironment::locations().liveFile);
}

void writeDatabase(const QByteArray &bytes)
{
    writeFile(TestEnvironment::locations().liveFile, bytes);
}

void saveSetting(const char *key, const QString &value)
{
    // Save returns something that tests false on success. A failed ASSERT in this helper is
    // recorded but leaves only the helper, so the calling test goes on.
    ASSERT_FALSE(
        ProgramSettings(TestEnvironment::locations()).Save(QStringLiteral("inet"), QString::fromLatin1(key), value));
}

class DatabaseDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        SandboxEndpoints::pointVendorWebBaseAt(server.baseUrl());
        saveSetting("timeout", QStringLiteral("5"));
    }

    SandboxServer server;
    Inet inet;
};

} // namespace

TEST(DatabaseFile, LivesInTheApplicationFolder)
{
    EXPECT_EQ(TestEnvironment::locations().liveFile,
              TestEnvironment::locations().dataFolder() + QStringLiteral("/lot.vl"));
}

TEST(TransferSettings, TheStoredTimeOutIsUsedWhenItIsAWholeNumber)
{
    // Zero, negative numbers and the largest int are taken as stored. 99999999999 does not fit an
    // int, so it falls back to 30 just as empty text, fractions and trailing letters do.
    const std::pair<QString, int> cases[] = {
        {"30", 30}, {"0", 0},    {"-5", -5},  {"7", 7},    {"2147483647", 2147483647},
        {"", 30},   {"abc", 30}, {"1.5", 30}, {"12s", 30}, {"99999999999", 30},
    };
    for (const auto &[stored, seconds] : cases)
        EXPECT_EQ(TransferSettings::timeoutFrom(stored), seconds) << stored.toStdString();
}

TEST(DatabaseDownloadStatus, EachStateHasItsText)
{
    const std::pair<int, const char *> cases[] = {
        {1, "looking up ip address of host computer"},  {2, "ip address found"},
        {3, "connecting with database server!"},        {4, "connected"},
        {5, "sending a request to host computer"},      {6, "request sent"},
        {7, "Downloading a new database......."},       {8, "Database successfully downloaded"},
        {9, "disconnecting from host computer"},        {11, "error 404 Not Found"},
        {12, "resquest completed - all data received"},
    };
    for (const auto &[state, text] : cases)
        EXPECT_EQ(DatabaseDownload::statusText(state, 404, QStringLiteral("Not Found")), QString::fromLatin1(text))
            << state;
    // State 10 has no text, which is told apart from an empty one. The status and reason passed in
    // show up only in the text for state 11.
    EXPECT_EQ(DatabaseDownload::statusText(10, 404, QStringLiteral("Not Found")), std::nullopt);
}

TEST_F(DatabaseDownloadTest, TheTwoStepsTellWhatTheFetchBroughtAndStoreIt)
{
    server.setPage(DatabasePath, "http://a.example/cgi\r\n");
    const DatabaseDownload::Fetched fetched = DatabaseDownload::fetch(TestEnvironment::locations(), inet);
    // The body is optional, so this has to stop the test before the lines below dereference it.
    ASSERT_EQ(fetched.body, QByteArray("http://a.example/cgi\r\n"));
    EXPECT_EQ(fetched.outcome.state, icResponseCompleted);
    EXPECT_EQ(fetched.outcome.httpStatus, 200);
    EXPECT_EQ(fetched.outcome.bytesReceived, fetched.body->size());
    EXPECT_FALSE(QFile::exists(TestEnvironment::locations().liveFile)) << "fetching alone stores nothing";

    EXPECT_TRUE(DatabaseDownload::store(TestEnvironment::locations(), *fetched.body).stored());
    EXPECT_EQ(readDatabase(), *fetched.body);
}

TEST_F(DatabaseDownloadTest, EachNewListIsKeptAsAVersionAndAHistoryThatCannotOpenStopsNothing)
{
    server.setPage(DatabasePath, "http://a.example/cgi\r\nhttp://b.example/cgi\r\n");
    // The same page is fetched twice. The first run adds a version with 2 pages; the second finds
    // the list already kept, so it reports the same kind of change with newVersion false and 0
    // added, and still counts as stored.
    for (const bool expectNew : {true, false}) {
        const DatabaseDownload::Outcome result = DatabaseDownload::run(TestEnvironment::locations(), inet);
        ASSERT_TRUE(result.stored());
        EXPECT_EQ(result.versionProblem, std::nullopt);
        ASSERT_TRUE(result.change);
        EXPECT_EQ(result.change->newVersion, expectNew);
        EXPECT_EQ(result.change->version.source, VersionSource::Download);
        EXPECT_EQ(result.change->added, expectNew ? 2 : 0);
        // The kept copy is found by the SHA-256 in the version record and must match the live file
        // byte for byte.
        EXPECT_EQ(readFile(TestEnvironment::locations().versionFile(result.change->version.sha256)), readDatabase());
    }

    const QString history = TestEnvironment::locations().historyFile;
    // SQLite keeps its write-ahead log and shared memory in files with these suffixes. They go
    // along with the database, whose name must be free before a folder can take it; a folder
    // cannot be opened as a database.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(history + QLatin1String(suffix));
    ASSERT_TRUE(QDir().mkpath(history));
    server.setPage(DatabasePath, "http://c.example/cgi\r\n");
    const DatabaseDownload::Outcome result = DatabaseDownload::run(TestEnvironment::locations(), inet);
    EXPECT_TRUE(result.stored());
    EXPECT_EQ(readDatabase(), "http://c.example/cgi\r\n");
    // The history trouble is reported in versionProblem, apart from failure, so the new list still
    // counts as stored and is in place.
    EXPECT_FALSE(result.change.has_value());
    ASSERT_TRUE(result.versionProblem);
    EXPECT_TRUE(result.versionProblem->contains(QDir::toNativeSeparators(history)))
        << result.versionProblem->toStdString();
}

TEST_F(DatabaseDownloadTest, StoresExactlyTheBytesOfEachDownload)
{
    writeDatabase(QByteArray(5000, 'o'));
    // The explicit length carries the string past its embedded NUL: 41 bytes are spelled out and
    // the 42nd is the literal's own terminator. Each content is shorter than the one before it,
    // from 5000 bytes down to 0, so any remainder of an older file would show.
    const std::string bodies[] = {
        std::string("http://a.example/cgi\r\n\"quoted, field\"\r\n\0\xff", 42),
        "short",
        "",
    };
    for (const std::string &body : bodies) {
        server.setPage(DatabasePath, body);
        EXPECT_TRUE(DatabaseDownload::run(TestEnvironment::locations(), inet).stored());
        EXPECT_EQ(readDatabase().toStdString(), body);
    }
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, DatabasePath);
}

TEST_F(DatabaseDownloadTest, AFailedDownloadLeavesTheOldFileAsItWas)
{
    const QByteArray old("http://old.example/links.cgi\r\n");
    server.setPage("/cut/-update-/a-cgi.txt", std::string(1000, 'n'));
    server.setFault("/cut/-update-/a-cgi.txt", {.closeMidResponse = true});
    server.setFault("/hang/-update-/a-cgi.txt", {.hang = true});
    const std::string refused = "http://127.0.0.1:" + std::to_string(SandboxEndpoints::closedPort());
    // The download path is appended to each base, so "/cut" and "/hang" lead to the pages with
    // faults set above. The hung case has a time-out of 1 to keep the wait short. The space after
    // the curl code closes the number, so that "error 7 " cannot match an error 77.
    const struct {
        const char *name;
        std::string base;
        QString timeout;
        QString reason;
    } cases[] = {
        {"not found", server.baseUrl() + "/missing", "5", "error 404 Not Found"},
        {"refused", refused, "5", QStringLiteral("error %1 ").arg(CURLE_COULDNT_CONNECT)},
        {"hung", server.baseUrl() + "/hang", "1", QStringLiteral("error %1 ").arg(CURLE_OPERATION_TIMEDOUT)},
        {"cut off", server.baseUrl() + "/cut", "5", QStringLiteral("error %1 ").arg(CURLE_PARTIAL_FILE)},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // The old file, the address and the time-out are set again for each case, so no case
        // depends on what the one before it left.
        writeDatabase(old);
        SandboxEndpoints::pointVendorWebBaseAt(entry.base);
        saveSetting("timeout", entry.timeout);
        const DatabaseDownload::Outcome result = DatabaseDownload::run(TestEnvironment::locations(), inet);
        EXPECT_FALSE(result.stored());
        // A missing failure becomes an empty string, so the checks below fail with a message
        // instead of dereferencing nothing.
        const QString reason = result.failure ? *result.failure : QString();
        EXPECT_TRUE(
            reason.startsWith("Could not fetch " + DatabaseDownload::sourceAddress(TestEnvironment::locations())))
            << reason.toStdString();
        EXPECT_TRUE(reason.contains(entry.reason)) << reason.toStdString();
        EXPECT_EQ(readDatabase(), old);
    }
}

TEST_F(DatabaseDownloadTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    const QByteArray old("old\r\n");
    writeDatabase(old);
    server.setPage(DatabasePath, std::string(100000, 'n'));
    DatabaseDownload::Outcome result;
    {
        // The body of 100000 bytes is far above this limit, so the fetch works but the write
        // cannot finish. The limit ends with the block, before the checks run.
        FileSizeLimit limit(4096);
        result = DatabaseDownload::run(TestEnvironment::locations(), inet);
    }
    // A stored result has no failure text, so the test must stop here before it is dereferenced.
    ASSERT_FALSE(result.stored());
    EXPECT_TRUE(result.failure->startsWith("Could not write "
                                           + QDir::toNativeSeparators(TestEnvironment::locations().liveFile)))
        << result.failure->toStdString();
    EXPECT_EQ(readDatabase(), old);
}

TEST_F(DatabaseDownloadTest, AFolderInPlaceOfTheFileStaysAndAPipeIsReplacedWithoutWaiting)
{
    const QByteArray name = QFile::encodeName(TestEnvironment::locations().liveFile);
    server.setPage(DatabasePath, "http://new.example/links.cgi\r\n");

    ASSERT_TRUE(QDir().mkpath(TestEnvironment::locations().liveFile));
    // The file inside shows whether the folder was emptied or replaced on the way to the reported
    // failure.
    writeFile(TestEnvironment::locations().liveFile + "/kept", "inside");
    EXPECT_FALSE(DatabaseDownload::run(TestEnvironment::locations(), inet).stored());
    EXPECT_TRUE(QFileInfo(TestEnvironment::locations().liveFile).isDir());
    EXPECT_EQ(readFile(TestEnvironment::locations().liveFile + "/kept"), "inside");

    // Nobody reads the pipe: writing into it would wait for ever.
    std::filesystem::remove_all(name.constData());
    // mkfifo fails on a name that exists, which is why the folder is removed first.
    ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
    EXPECT_TRUE(DatabaseDownload::run(TestEnvironment::locations(), inet).stored());
    // isFile is false for a pipe, so this proves that a regular file took over the name rather
    // than the bytes going into the pipe.
    EXPECT_TRUE(QFileInfo(TestEnvironment::locations().liveFile).isFile());
    EXPECT_EQ(readDatabase(), "http://new.example/links.cgi\r\n");
}

TEST_F(DatabaseDownloadTest, TheStoredProxyCarriesTheRequestAndIsReadAtEachDownload)
{
    SandboxServer proxy;
    ASSERT_TRUE(proxy.start());
    // Both servers offer the same path with different bodies, so the stored text tells which way
    // the request went.
    proxy.setPage(DatabasePath, "through the proxy");
    server.setPage(DatabasePath, "direct");

    saveSetting("proxy", QString::fromStdString(proxy.baseUrl()));
    EXPECT_TRUE(DatabaseDownload::run(TestEnvironment::locations(), inet).stored());
    EXPECT_EQ(readDatabase(), "through the proxy");
    ASSERT_EQ(proxy.requestCount(), 1u);
    // An HTTP proxy is sent the full address as the request target, whereas a server asked
    // directly gets the path alone.
    EXPECT_EQ(proxy.requests()[0].target, server.baseUrl() + DatabasePath);
    EXPECT_EQ(server.requestCount(), 0u);

    // The same Inet object is used again, so this passes only if the earlier proxy is not
    // remembered from one download to the next.
    saveSetting("proxy", QString());
    EXPECT_TRUE(DatabaseDownload::run(TestEnvironment::locations(), inet).stored());
    EXPECT_EQ(readDatabase(), "direct");
    EXPECT_EQ(proxy.requestCount(), 1u);
}

TEST_F(DatabaseDownloadTest, TheEnvironmentsProxiesAreIgnored)
{
    SandboxServer proxy;
    ASSERT_TRUE(proxy.start());
    server.setPage(DatabasePath, "direct");
    // With no stored proxy, the variables set below are the only place a proxy could come from.
    saveSetting("proxy", QString());
    const QByteArray address = QByteArray::fromStdString(proxy.baseUrl());
    // libcurl reads http_proxy in lower case only but accepts ALL_PROXY in either case, so setting
    // all four covers each spelling it might use.
    for (const char *variable : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        qputenv(variable, address);

    const bool stored = DatabaseDownload::run(TestEnvironment::locations(), inet).stored();

    // The variables belong to the whole process. They are removed before the checks, because an
    // ASSERT that returns early would otherwise leave them set for later tests.
    for (const char *variable : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(variable);
    EXPECT_TRUE(stored);
    EXPECT_EQ(readDatabase(), "direct");
    EXPECT_EQ(proxy.requestCount(), 0u);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target, DatabasePath);
}
