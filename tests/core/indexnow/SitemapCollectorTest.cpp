/*
 * Runs a SitemapCollector against a sandbox web server and checks the addresses it gathers, the
 * warnings and errors it words, and the paths it asks for. Small helpers build urlset and index
 * documents, and a test registers them as pages before calling collect, which works through the
 * root and the sitemaps it lists and returns a Result only when done. The server's record of
 * requests then shows what was left unfetched, which the Result alone cannot prove. Stopping
 * therefore has to come from a slot that runs while collect is still at work.
 */
#include "core/indexnow/SitemapCollector.h"
#include "core/indexnow/SitemapReader.h"
#include "core/net/Inet.h"
#include "sandbox/SandboxServer.h"
#include "support/GzipData.h"
#include "support/SandboxEndpoints.h"
#include "support/SandboxRequests.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

using SandboxEndpoints::url;

namespace {

// Addresses go in unescaped, so callers must pass none that holds an ampersand or an angle
// bracket. An empty list still gives a well-formed urlset without entries.
std::string urlset(const QStringList &addresses)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const QString &address : addresses)
        body += "<url><loc>" + address.toStdString() + "</loc></url>\n";
    return body + "</urlset>\n";
}

std::string sitemapIndex(const QStringList &sitemaps)
{
    std::string body = "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const QString &sitemap : sitemaps)
        body += "<sitemap><loc>" + sitemap.toStdString() + "</loc></sitemap>\n";
    return body + "</sitemapindex>\n";
}

std::string gzipped(const std::string &text)
{
    return GzipData::compress(QByteArray::fromStdString(text)).toStdString();
}

class SitemapCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // The same call builds both the served page and the expected list: pages("/one/", 2) gives
    // addresses ending in /one/0 and /one/1, in that order.
    QStringList pages(const std::string &prefix, int count) const
    {
        QStringList addresses;
        for (int i = 0; i < count; ++i)
            addresses.append(url(server, prefix + std::to_string(i)));
        return addresses;
    }

    std::size_t fetchesOf(const std::string &path) const { return SandboxRequests::toPath(server, path).size(); }

    SandboxServer server;
    // Must stand before the collector, whose initializer takes it; members are constructed in this
    // order and destroyed in reverse.
    Inet inet;
    SitemapCollector collector{inet, TransferSettings::read(TestEnvironment::locations())};
};

} // namespace

TEST_F(SitemapCollectorTest, GathersEverySitemapOfAnIndexAndTellsWhatItLeftOut)
{
    server.setPage("/one.xml", urlset(pages("/one/", 2)), "application/xml");
    server.setPage("/two.xml.gz", gzipped(urlset(pages("/two/", 1))), "application/gzip");
    server.setPage("/nested.xml", sitemapIndex({url(server, "/deeper.xml")}), "application/xml");
    // Served although it must not be read: following the nested index would then show in the
    // addresses as well as in the fetch count.
    server.setPage("/deeper.xml", urlset(pages("/deeper/", 1)), "application/xml");
    server.setPage("/index.xml",
                   sitemapIndex({url(server, "/one.xml"), url(server, "/gone.xml"), url(server, "/nested.xml"),
                                 url(server, "/two.xml.gz")}),
                   "application/xml");

    const SitemapCollector::Result result = collector.collect(url(server, "/index.xml"));

    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.stopped);
    // Addresses keep the order of the index, and the two failed entries between them leave no gap:
    // /one/0, /one/1, /two/0.
    EXPECT_EQ(result.addresses, pages("/one/", 2) + pages("/two/", 1));
    // A listed sitemap that fails costs a warning and leaves the error empty, and the warnings
    // follow the order of the index too.
    EXPECT_EQ(
        result.warnings,
        (QStringList{url(server, "/gone.xml") + " could not be fetched: the server answered HTTP 404 Not Found.",
                     url(server, "/nested.xml") + " is a sitemap index itself; the sitemaps it lists were not read."}));
    EXPECT_EQ(fetchesOf("/deeper.xml"), 0u);
}

TEST_F(SitemapCollectorTest, ASitemapThatGivesNoAddressIsAnError)
{
    server.setPage("/page.html", "<html><body>Hello</body></html>", "text/html");
    server.setPage("/empty.xml", urlset({}), "application/xml");
    // The index itself reads well, yet its one sitemap is missing. The error then names the index,
    // just as it names an empty urlset.
    server.setPage("/all-gone.xml", sitemapIndex({url(server, "/gone.xml")}), "application/xml");
    const struct {
        const char *path;
        const char *error;
    } cases[] = {
        {"/missing.xml", " could not be fetched: the server answered HTTP 404 Not Found."},
        {"/page.html", " is not a sitemap. The sitemap cannot be read past line 1: the document is neither a "
                       "sitemap nor a sitemap index."},
        {"/empty.xml", " lists no page address that can be announced."},
        {"/all-gone.xml", " lists no page address that can be announced."},
    };
    // One collector serves all the cases, so a call must not carry anything over from the one
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const SitemapCollector::Result result = collector.collect(url(server, c.path));
        EXPECT_EQ(result.error, url(server, c.path) + c.error);
        EXPECT_TRUE(result.addresses.isEmpty());
    }
}

// Ten full sitemaps and one more address reach the total; what lies beyond it is neither
// kept nor fetched.
TEST_F(SitemapCollectorTest, StopsGatheringAtTheTotal)
{
    const QStringList full = pages("/p/", int(SitemapReader::MaximumEntries));
    server.setPage("/full.xml", urlset(full), "application/xml");
    server.setPage("/first.xml", urlset(pages("/first/", 1)), "application/xml");
    QStringList sitemaps{url(server, "/first.xml")};
    // The count: 1 address from first.xml plus nine times 50000 makes 450001, so the tenth
    // full.xml has room for 49999 and loses one. The eleventh and never.xml remain unread, which
    // are the 2 of the second warning. Repeats of one address are counted each time, not merged.
    for (int i = 0; i < 11; ++i)
        sitemaps.append(url(server, "/full.xml"));
    sitemaps.append(url(server, "/never.xml"));
    server.setPage("/index.xml", sitemapIndex(sitemaps), "application/xml");

    const SitemapCollector::Result result = collector.collect(url(server, "/index.xml"));

    ASSERT_EQ(result.addresses.size(), SitemapCollector::MaximumAddresses);
    EXPECT_EQ(result.addresses.first(), url(server, "/first/0"));
    // 49999 addresses of the tenth copy fit, indexes 0 to 49998, hence the limit minus 2.
    EXPECT_EQ(result.addresses.last(), full[SitemapReader::MaximumEntries - 2]);
    EXPECT_EQ(result.warnings,
              (QStringList{url(server, "/full.xml") + ": 1 addresses beyond a total of 500000 were left out.",
                           "The last 2 sitemaps of " + url(server, "/index.xml") + " were not read."}));
    EXPECT_EQ(fetchesOf("/full.xml"), 10u);
    EXPECT_EQ(fetchesOf("/never.xml"), 0u);
}

TEST_F(SitemapCollectorTest, StopGivesUpTheFetchInProgressAndFetchesNoMore)
{
    server.setPage("/one.xml", urlset(pages("/one/", 1)), "application/xml");
    server.setFault("/hangs.xml", {.hang = true});
    server.setPage("/index.xml",
                   sitemapIndex({url(server, "/one.xml"), url(server, "/hangs.xml"), url(server, "/three.xml")}),
                   "application/xml");
    // The index, the first sitemap, then the one that never answers: only a stop can end
    // that fetch.
    int requestsSent = 0;
    QObject::connect(&inet, &Inet::StateChanged, [&](int state) {
        if (state == icRequestSent && ++requestsSent == 3)
            collector.stop();
    });

    const SitemapCollector::Result result = collector.collect(url(server, "/index.xml"));

    EXPECT_TRUE(result.stopped);
    // A stop discards even the address of one.xml that had been read already, unlike the time
    // limit, which keeps it.
    EXPECT_TRUE(result.addresses.isEmpty());
    EXPECT_EQ(fetchesOf("/three.xml"), 0u);
}

// Ten sitemaps of an index in a row that give nothing mean a broken server or index: the rest
// are not tried, each of them could cost another time-out. A readable one starts the count anew.
TEST_F(SitemapCollectorTest, GivesUpAfterTenSitemapsInARowCouldNotBeRead)
{
    server.setPage("/one.xml", urlset(pages("/one/", 1)), "application/xml");
    server.setPage("/page.html", "<html></html>", "text/html");
    QStringList sitemaps;
    for (int i = 0; i < 9; ++i)
        sitemaps.append(url(server, "/missing.xml"));
    // Breaks the run at nine failures, one short of giving up; without a new count the next
    // missing sitemap would be the tenth.
    sitemaps.append(url(server, "/one.xml"));
    for (int i = 0; i < 5; ++i)
        sitemaps.append(url(server, "/missing.xml"));
    // Five missing ones and five that are fetched but are no sitemap make the ten together: both
    // kinds of failure count alike.
    for (int i = 0; i < 5; ++i)
        sitemaps.append(url(server, "/page.html"));
    sitemaps.append(url(server, "/never.xml"));
    sitemaps.append(url(server, "/one.xml"));
    server.setPage("/index.xml", sitemapIndex(sitemaps), "application/xml");

    const SitemapCollector::Result result = collector.collect(url(server, "/index.xml"));

    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.addresses, pages("/one/", 1));
    EXPECT_EQ(fetchesOf("/missing.xml"), 14u);
    EXPECT_EQ(fetchesOf("/page.html"), 5u);
    EXPECT_EQ(fetchesOf("/never.xml"), 0u);
    // The second listing of one.xml is among the two not tried, so only the first was fetched.
    EXPECT_EQ(fetchesOf("/one.xml"), 1u);
    ASSERT_FALSE(result.warnings.isEmpty());
    EXPECT_EQ(result.warnings.last(), "10 sitemaps of " + url(server, "/index.xml")
                                          + " in a row could not be read; the last 2 were not tried.");
}

// However long each fetch may take, the whole reading ends at the time limit, the fetch in
// progress included; what was gathered before stays.
TEST_F(SitemapCollectorTest, TheTimeLimitEndsTheReadingAndKeepsWhatWasGathered)
{
    server.setPage("/one.xml", urlset(pages("/one/", 2)), "application/xml");
    server.setFault("/hangs.xml", {.hang = true});
    server.setPage("/index.xml",
                   sitemapIndex({url(server, "/one.xml"), url(server, "/hangs.xml"), url(server, "/three.xml")}),
                   "application/xml");
    const auto started = std::chrono::steady_clock::now();

    const SitemapCollector::Result result = collector.collect(url(server, "/index.xml"), std::chrono::seconds(1));

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Running out of time is not a stop: the flag stays false and a warning tells of it instead.
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.addresses, pages("/one/", 2));
    // The fetch that was cut off counts as not read, so hangs.xml and three.xml make the 2.
    EXPECT_EQ(result.warnings, QStringList{"Reading the sitemaps took longer than 1 second; the last 2 sitemaps of "
                                           + url(server, "/index.xml") + " were not read."});
    EXPECT_EQ(fetchesOf("/three.xml"), 0u);

    // With the root itself cut off nothing was gathered, so the time limit shows as an error and
    // not as a warning.
    const SitemapCollector::Result root = collector.collect(url(server, "/hangs.xml"), std::chrono::seconds(1));
    EXPECT_TRUE(root.addresses.isEmpty());
    EXPECT_EQ(root.error, url(server, "/hangs.xml") + " could not be read within 1 second.");
}
