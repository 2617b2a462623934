#include "core/indexnow/IndexNowKeyFileCheck.h"
#include "core/net/Inet.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxEndpoints.h"

#include <gtest/gtest.h>

using SandboxEndpoints::url;
using Verdict = IndexNowKeyFileCheck::Verdict;

namespace {

const QString Key = QStringLiteral("0123456789abcdef");

} // namespace

TEST(IndexNowKeyFileCheck, ComparesTheFilesTextWithTheKey)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    const struct {
        const char *path;
        std::string body;
        Verdict verdict;
    } cases[] = {
        {"/exact.txt", "0123456789abcdef", Verdict::ServesKey},
        {"/unix.txt", "0123456789abcdef\n", Verdict::ServesKey},
        {"/windows.txt", "0123456789abcdef\r\n", Verdict::ServesKey},
        {"/other.txt", "fedcba9876543210", Verdict::ServesOtherText},
        {"/two-lines.txt", "0123456789abcdef\n\n", Verdict::ServesOtherText},
        {"/spaces.txt", " 0123456789abcdef", Verdict::ServesOtherText},
        {"/longer.txt", "0123456789abcdef0", Verdict::ServesOtherText},
        {"/empty.txt", "", Verdict::ServesOtherText},
    };
    for (const auto &c : cases)
        server.setPage(c.path, c.body);
    Inet inet;
    for (const auto &c : cases) {
        const IndexNowKeyFileCheck check = IndexNowKeyFileCheck::run(inet, url(server, c.path), Key);
        EXPECT_EQ(check.verdict, c.verdict) << c.path;
        EXPECT_EQ(check.passed(), c.verdict == Verdict::ServesKey) << c.path;
    }
    const QString location = url(server, "/other.txt");
    EXPECT_EQ(IndexNowKeyFileCheck::run(inet, location, Key).text(location),
              location + " holds some other text, not this key.");
}

TEST(IndexNowKeyFileCheck, SaysWhyTheFileCouldNotBeFetched)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    Inet inet;

    const QString missing = url(server, "/0123456789abcdef.txt");
    const IndexNowKeyFileCheck notFound = IndexNowKeyFileCheck::run(inet, missing, Key);
    EXPECT_EQ(notFound.verdict, Verdict::NotFetched);
    EXPECT_EQ(notFound.text(missing), missing + " could not be fetched: the server answered HTTP 404 Not Found.");

    const QString closed = QStringLiteral("http://127.0.0.1:%1/k.txt").arg(SandboxEndpoints::closedPort());
    const IndexNowKeyFileCheck unreachable = IndexNowKeyFileCheck::run(inet, closed, Key);
    EXPECT_EQ(unreachable.verdict, Verdict::NotFetched);
    EXPECT_FALSE(unreachable.reason.isEmpty());
    EXPECT_FALSE(unreachable.reason.contains("HTTP"));
}

TEST(IndexNowKeyFileCheck, RefusesABadKeyOrLocationWithoutFetchingAnything)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    server.setPage("/short.txt", "short");
    Inet inet;
    const struct {
        QString location;
        QString key;
    } cases[] = {
        {url(server, "/short.txt"), QStringLiteral("short")},
        {url(server, "/k.txt"), QStringLiteral("0123456789abcdef/..")},
        {QStringLiteral("ftp://127.0.0.1/k.txt"), Key},
        {QString::fromStdString("http://x@127.0.0.1:" + std::to_string(server.port()) + "/k.txt"), Key},
        {QString(), Key},
    };
    for (const auto &c : cases) {
        const IndexNowKeyFileCheck check = IndexNowKeyFileCheck::run(inet, c.location, c.key);
        EXPECT_EQ(check.verdict, Verdict::Refused) << c.location.toStdString();
        EXPECT_FALSE(check.text(c.location).isEmpty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}
