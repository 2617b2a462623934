#include "sandbox/SandboxServer.h"
#include "core/submission/Inet.h"
#include "support/InetStateLog.h"
#include "support/SandboxEndpoints.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using SandboxEndpoints::url;

namespace {

const QString FormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");

void post(Inet &inet, const QString &address, const QString &body)
{
    InetStateLog log(inet);
    inet.Execute(address, QStringLiteral("POST"), body, FormHeader);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));
    ASSERT_EQ(log.finals[0].code, 200);
}

QString page(Inet &inet, const QString &address)
{
    return QString::fromUtf8(inet.OpenURL(address).value_or("(failed)"));
}

} // namespace

TEST(SandboxServer, ServesTheEngineDatabaseAndTheVendorPages)
{
    SandboxServer server(SandboxServer::Options{3, false});
    ASSERT_TRUE(server.start());
    Inet inet;

    const std::string base = server.baseUrl();
    EXPECT_EQ(inet.OpenURL(url(server, "/-update-/a-cgi.txt")),
              QByteArray::fromStdString(base + "/ffa/1/links.cgi\r\n" + base + "/ffa/2/links.cgi\r\n" + base
                                        + "/ffa/3/links.cgi\r\n"));
    for (const char *path : {"/", "/tour.htm", "/3_5_6.htm"})
        EXPECT_TRUE(page(inet, url(server, path)).contains("Velocast")) << path;
    EXPECT_FALSE(inet.OpenURL(url(server, "/ffa/4/")).has_value()) << "only three pages";
}

TEST(SandboxServer, ShowsEachPagesLinksNewestFirstAndEverySubmission)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    Inet inet;

    post(inet, url(server, "/ffa/2/links.cgi"),
         QStringLiteral("title=First & <best>&&url=http://one.example/&&section=Personal&&email=a@one.example"));
    post(inet, url(server, "/ffa/2/links.cgi"),
         QStringLiteral("title=Second&&url=http://two.example/&&section=Business&&email=b@two.example"));
    post(inet, url(server, "/cgi-bin/submit/sitesubmitter.cgi"),
         QStringLiteral("submit&&url=http://one.example/&&email=a@one.example&&timeout=15&&Google=1"));

    const QString ffa = page(inet, url(server, "/ffa/2/"));
    EXPECT_TRUE(ffa.contains("First &amp; &lt;best&gt;"));
    EXPECT_FALSE(ffa.contains("<best>"));
    EXPECT_LT(ffa.indexOf("Second"), ffa.indexOf("First"));
    EXPECT_TRUE(ffa.contains("<b>section</b>: Business"));
    EXPECT_FALSE(page(inet, url(server, "/ffa/1/")).contains("one.example"));

    const QString all = page(inet, url(server, "/submissions"));
    EXPECT_TRUE(all.contains("<b>Google</b>: 1"));
    EXPECT_TRUE(all.contains("Page 2</a>: 2 links"));
    EXPECT_TRUE(all.contains("Second"));
}

TEST(SandboxServer, GeneratesABodyOfTheGivenLengthWithOrWithoutAnnouncingIt)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    // More than one piece of the pattern, and not a whole number of its lines.
    const std::size_t length = 200'001;
    server.setFault("/announced", {.generatedBytes = length});
    server.setFault("/chunked", {.chunked = true, .generatedBytes = length});
    for (const char *path : {"/announced", "/chunked"}) {
        SCOPED_TRACE(path);
        Inet inet;
        const std::optional<QByteArray> body = inet.OpenURL(url(server, path));
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(std::size_t(body->size()), length);
        EXPECT_TRUE(body->startsWith("http://127.0.0.1/ffa/generated/links.cgi\r\nhttp://"));
    }
    EXPECT_EQ(server.requestCount(), 2u);
}
