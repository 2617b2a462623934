/*
 * Checks the two commands that deal with the IndexNow key: "indexnow key", which makes a new key
 * and can write it to a folder or save it, and "indexnow check", which fetches a key location and
 * compares the text there. The fixture has already stored a key and a service in the settings and
 * serves the key file, so the tests can tell a changed setting from an untouched one. Exit codes
 * separate the outcomes of a check: 0 when the key is there, 1 when it is not, and 2 when the
 * request itself cannot be used.
 */
#include "CliIndexNowFixture.h"
#include "core/indexnow/IndexNowKey.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <linux/securebits.h>
#include <sys/prctl.h>

namespace {

class CliIndexNowKeyTest : public CliIndexNowFixture
{
protected:
    // Checks the output's form as well as returning the key, so each test that uses it also tests
    // that the key is printed alone on one line.
    static QString keyOf(const CliProcess::Result &result)
    {
        // New keys have 32 lowercase hexadecimal digits. The fixture's stored key has only 16, so
        // it could not pass for a new one.
        static const QRegularExpression newKey(QStringLiteral("^[0-9a-f]{32}$"));
        const QList<QByteArray> lines = result.out.split('\n');
        // One ended line splits into the key and an empty piece, hence two.
        EXPECT_EQ(lines.size(), 2) << "one line, ended: " << result.out.toStdString();
        const QString key = QString::fromUtf8(lines.first());
        EXPECT_TRUE(newKey.match(key).hasMatch()) << key.toStdString();
        return key;
    }
};

TEST_F(CliIndexNowKeyTest, KeyPrintsANewKeyAndLeavesTheSettingsAlone)
{
    const auto first = CliProcess::run({"indexnow", "key"});
    const auto second = CliProcess::run({"indexnow", "key"});

    ASSERT_TRUE(first.finished && second.finished);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(IndexNowKey::isValid(keyOf(first)));
    // Two runs must not give the same key.
    EXPECT_NE(keyOf(first), keyOf(second));
    // Without --save the stored key must still be the fixture's.
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).key, Key);
}

TEST_F(CliIndexNowKeyTest, WriteLeavesAKeyFileHoldingExactlyTheKey)
{
    const QString folder = TestEnvironment::home() + "/www";
    ASSERT_TRUE(QDir().mkpath(folder));

    const auto result = CliProcess::run({"indexnow", "key", "--write", folder});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString key = keyOf(result);
    // Hidden files are listed too, so a leftover under a hidden name would show up beside the key
    // file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{key + ".txt"});
    QFile file(folder + "/" + key + ".txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the key without a line break, unlike the printed line, which ends with one.
    EXPECT_EQ(file.readAll(), key.toUtf8());
}

TEST_F(CliIndexNowKeyTest, WriteFailsClearlyWhereNoFileCanBeWritten)
{
    const QString readOnly = TestEnvironment::home() + "/read-only";
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // The owner may read and enter the folder but not create anything in it.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    const QString plainFile = TestEnvironment::home() + "/plain.txt";
    TestEnvironment::writeFile(plainFile, "text");
    // A plain file given as the folder gets the same message as a missing one; only the third case
    // gets as far as trying to write.
    const struct {
        QString folder;
        const char *reason;
    } cases[] = {
        {TestEnvironment::home() + "/missing", "/missing does not exist."},
        {plainFile, "/plain.txt does not exist."},
        {readOnly, "could not be written: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The process is started by hand rather than with CliProcess::run because the setup must
        // be in place before the child starts.
        CliProcess process;
        // Root writes anywhere; the child gives up root's powers over files before it starts.
        process.setChildSetup([] { ::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED, 0, 0, 0); });
        // With --save in the same call, the settings check after the loop also shows that a key
        // whose file could not be written is not stored.
        process.start({"indexnow", "key", "--write", c.folder, "--save"});
        const auto result = process.waitForEnd();
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.contains(c.reason)) << result.err.toStdString();
    }
    // A failed write must not leave a partial or hidden file behind.
    EXPECT_TRUE(QDir(readOnly).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).key, Key);
}

TEST_F(CliIndexNowKeyTest, SaveStoresTheKeyAndClearsTheFormerKeyLocation)
{
    // The settings are read before they are changed, so that the fixture's key and service stay
    // stored. save gives a false value on success.
    IndexNowSettings stored = IndexNowSettings::read(TestEnvironment::locations());
    stored.keyLocation = address("/keys/0123456789abcdef.txt");
    ASSERT_FALSE(stored.save(TestEnvironment::locations()));

    const auto result = CliProcess::run({"indexnow", "key", "--save"});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const IndexNowSettings saved = IndexNowSettings::read(TestEnvironment::locations());
    EXPECT_EQ(saved.key, keyOf(result));
    // The former location belonged to the former key, so it is emptied along with saving the new
    // one, while the service stays as it was.
    EXPECT_EQ(saved.keyLocation, "");
    EXPECT_EQ(saved.endpoint, stored.endpoint);
}

TEST_F(CliIndexNowKeyTest, CheckTellsWhetherTheKeyLocationServesTheKey)
{
    // This text has the form of a key but is not the stored one, so the check has to compare the
    // content and not merely find a file.
    server.setPage("/other.txt", "fedcba9876543210");
    server.setPage("/keys/mine.txt", Key);
    const QString site = address("/");
    // With --site, the location is built from the key: /0123456789abcdef.txt for the stored one.
    // Giving another key changes the file name as well, and as nothing is served under that name
    // the answer is 404.
    const struct {
        const char *name;
        QStringList options;
        int exitCode;
        QString verdict;
    } cases[] = {
        {"the site's default location", {"--site", site}, 0, address("/0123456789abcdef.txt") + " holds the key."},
        {"a location given",
         {"--key-location", address("/keys/mine.txt")},
         0,
         address("/keys/mine.txt") + " holds the key."},
        {"a different key",
         {"--key-location", address("/other.txt")},
         1,
         address("/other.txt") + " holds some other text, not this key."},
        {"another key than the stored one",
         {"--site", site, "--key", "fedcba9876543210"},
         1,
         address("/fedcba9876543210.txt") + " could not be fetched: the server answered HTTP 404 Not Found."},
        {"no file",
         {"--key-location", address("/missing.txt")},
         1,
         address("/missing.txt") + " could not be fetched: the server answered HTTP 404 Not Found."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = CliProcess::run(QStringList{"indexnow", "check"} + c.options);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // The verdict goes to standard output even when the exit code is 1, and it is the only
        // line there.
        EXPECT_EQ(result.out, (c.verdict + "\n").toUtf8());
    }
}

TEST_F(CliIndexNowKeyTest, CheckUsesTheStoredKeyLocationUnlessASiteIsGiven)
{
    // The same key is served in two places, its default file and this one, so only the address in
    // the verdict tells which was fetched.
    server.setPage("/keys/mine.txt", Key);
    IndexNowSettings stored = IndexNowSettings::read(TestEnvironment::locations());
    stored.keyLocation = address("/keys/mine.txt");
    ASSERT_FALSE(stored.save(TestEnvironment::locations()));

    const auto storedLocation = CliProcess::run({"indexnow", "check"});
    EXPECT_EQ(storedLocation.exitCode, 0) << storedLocation.err.toStdString();
    EXPECT_EQ(storedLocation.out, (address("/keys/mine.txt") + " holds the key.\n").toUtf8());

    // The stored location is still set here; --site must win over it and lead to the default file
    // name on the given host.
    const auto site = CliProcess::run(
        {"indexnow", "check", "--site", "http://localhost:" + QString::number(server.port())});
    EXPECT_EQ(site.exitCode, 0) << site.err.toStdString();
    EXPECT_EQ(site.out,
              QStringLiteral("http://localhost:%1/0123456789abcdef.txt holds the key.\n").arg(server.port()).toUtf8());
}

TEST_F(CliIndexNowKeyTest, CheckRefusesWhatItCannotCheckWithoutFetching)
{
    // An empty --key replaces the stored key with none, and the last case has a stored key but
    // neither a location nor a site to check.
    const struct {
        QStringList options;
        const char *reason;
    } cases[] = {
        {{"--key-location", address("/k.txt"), "--key", "short"},
         "velocast-cli indexnow check: the key must be 8 to 128"},
        {{"--key-location", "ftp://127.0.0.1/k.txt"}, "only http and https addresses are accepted"},
        {{"--site", "mysite"}, "is not a usable web address"},
        {{"--key-location", address("/k.txt"), "--site", address("/")}, "cannot be used together"},
        {{"--site", address("/"), "--key", ""}, "velocast-cli indexnow check: there is no IndexNow key"},
        {{}, "there is no key location to check"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const auto result = CliProcess::run(QStringList{"indexnow", "check"} + c.options);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.contains(c.reason)) << result.err.toStdString();
    }
    // The count covers all the cases together: each was turned down before anything was fetched.
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
