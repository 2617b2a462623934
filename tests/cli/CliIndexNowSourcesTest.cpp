#include "CliIndexNowFixture.h"
#include "support/GzipData.h"

#include <gtest/gtest.h>

namespace {

class CliIndexNowSourcesTest : public CliIndexNowFixture
{
protected:
    std::string urlset(const QStringList &pages) const
    {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        for (const QString &page : pages)
            body += "  <url><loc>" + page.toStdString() + "</loc><lastmod>2026-01-01</lastmod></url>\n";
        return body + "</urlset>\n";
    }

    std::string sitemapIndex(const std::vector<std::string> &paths) const
    {
        std::string body = "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        for (const std::string &path : paths)
            body += "  <sitemap><loc>" + server.baseUrl() + path + "</loc></sitemap>\n";
        return body + "</sitemapindex>\n";
    }
};

// A list written by hand on Windows, or by a script that pads its columns, reads the same.
TEST_F(CliIndexNowSourcesTest, FromFileTakesOneAddressALine)
{
    const QString path = TestEnvironment::home() + "/addresses.txt";
    TestEnvironment::writeFile(path, ("  " + address("/a") + "\r\n\r\n" + address("/b?x=1&y=2") + "\n   \n\t"
                                      + address("/c") + " \r\n" + address("/d"))
                                         .toUtf8());

    const auto result = CliProcess::run({"indexnow", "submit", "--from-file", path});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(announced(), standard({address("/a"), address("/b?x=1&y=2"), address("/c"), address("/d")}));
}

TEST_F(CliIndexNowSourcesTest, SitemapSubmitsTheAddressesItLists)
{
    const QStringList plain = addresses("/plain/", 3);
    const QStringList compressed = addresses("/compressed/", 2);
    server.setPage("/sitemap.xml", urlset(plain), "application/xml");
    // Served as the file it is, without a Content-Encoding, as most servers hand out .gz files.
    server.setPage("/sitemap.xml.gz", GzipData::compress(QByteArray::fromStdString(urlset(compressed))).toStdString(),
                   "application/gzip");
    server.setPage("/sitemap-index.xml", sitemapIndex({"/sitemap.xml", "/gone.xml", "/sitemap.xml.gz"}),
                   "application/xml");
    const struct {
        const char *path;
        QStringList announced;
        std::string warning;
    } cases[] = {
        {"/sitemap.xml", plain, ""},
        {"/sitemap.xml.gz", compressed, ""},
        {"/sitemap-index.xml", plain + compressed,
         server.baseUrl() + "/gone.xml could not be fetched: the server answered HTTP 404 Not Found.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = server.indexNowSubmissions().size();
        const auto result = CliProcess::run({"indexnow", "submit", "--sitemap", address(c.path)});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        const auto received = server.indexNowSubmissions();
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back().urls, standard(c.announced));
        EXPECT_TRUE(result.err.startsWith(QByteArray::fromStdString(c.warning))) << result.err.toStdString();
    }
}

TEST_F(CliIndexNowSourcesTest, ASitemapWithoutAddressesAnnouncesNothing)
{
    server.setPage("/page.html", "<html><body>Not a sitemap</body></html>", "text/html");
    const struct {
        const char *path;
        const char *reason;
    } cases[] = {
        {"/missing.xml", "could not be fetched: the server answered HTTP 404 Not Found."},
        {"/page.html", "is not a sitemap."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = CliProcess::run({"indexnow", "submit", "--sitemap", address(c.path)});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.contains(c.reason)) << result.err.toStdString();
    }
    EXPECT_TRUE(indexNowPosts().empty());
}

} // namespace
