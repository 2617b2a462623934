/*
 * Runs the command line program as a process against a local sandbox server and checks where
 * "indexnow submit" takes its addresses from: a text file or a sitemap. A test first puts its
 * input in place, as a file in the test home or as a page or fault on the server, then runs the
 * command and compares its exit status and standard error with what the server recorded. The
 * server's records last for the whole test, so counts after a second run include the first. Exit
 * status 2 means refused input, 1 that the sitemap gave nothing to announce.
 */
#include "CliIndexNowFixture.h"
#include "support/GzipData.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace {

class CliIndexNowSourcesTest : public CliIndexNowFixture
{
protected:
    // The addresses go into the XML unescaped, so a caller must not pass one that holds "&" or
    // "<": the document would no longer be well formed.
    std::string urlset(const QStringList &pages) const
    {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        for (const QString &page : pages)
            body += "  <url><loc>" + page.toStdString() + "</loc><lastmod>2026-01-01</lastmod></url>\n";
        return body + "</urlset>\n";
    }

    // A path must begin with a slash, as it is put straight behind the server's base URL; the
    // entries of an index are full addresses.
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
    // A fragment only names a place in the page; it is never sent.
    TestEnvironment::writeFile(path, ("  " + address("/a") + "\r\n\r\n" + address("/b?x=1&y=2") + "\n   \n\t"
                                      + address("/c") + "#part \r\n" + address("/d"))
                                         .toUtf8());

    // The file mixes CRLF and LF, leading spaces, a tab, an empty line and a line of spaces, and
    // its last line has no ending. Four addresses must come out of it.
    const auto result = CliProcess::run({"indexnow", "submit", "--from-file", path});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(announced(), standard({address("/a"), address("/b?x=1&y=2"), address("/c"), address("/d")}));
}

// Refused before anything is read into memory or sent: /dev/zero was once read until the memory
// ran out, and a pipe would wait for a writer for ever.
TEST_F(CliIndexNowSourcesTest, FromFileTakesOnlyARegularFileOfAtMost64MiB)
{
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does.
    const QString fifo = TestEnvironment::home() + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 67,108,865 bytes is the smallest size over the limit, so a comparison that is off by one
    // shows here.
    const QString large = TestEnvironment::home() + "/large.txt";
    {
        // The inner block closes the file before the command is run on it.
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: 64 MiB and one byte of nothing, written in no time.
        ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1));
    }
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {QStringLiteral("/dev/zero"),
         "velocast-cli indexnow submit: the address list /dev/zero is not a regular file."},
        {fifo, "is not a regular file."},
        {TestEnvironment::home(), "is not a regular file."},
        {large, "is larger than 64 MiB."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The limit of 20 seconds turns a blocked open or an endless read into a failed check
        // instead of a test that hangs.
        const auto result = CliProcess::run({"indexnow", "submit", "--from-file", c.path}, std::chrono::seconds(20));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(c.reason)) << result.err.toStdString();
    }
    // Checked once after the loop, since the count covers the four runs together.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CliIndexNowSourcesTest, SitemapSubmitsTheAddressesItLists)
{
    // The two lists have different prefixes and lengths, so a mix-up between the sitemaps cannot
    // go unnoticed.
    const QStringList plain = addresses("/plain/", 3);
    const QStringList compressed = addresses("/compressed/", 2);
    server.setPage("/sitemap.xml", urlset(plain), "application/xml");
    // Served as the file it is, without a Content-Encoding, as most servers hand out .gz files.
    server.setPage("/sitemap.xml.gz", GzipData::compress(QByteArray::fromStdString(urlset(compressed))).toStdString(),
                   "application/gzip");
    // "/gone.xml" has no page and stands between the two good sitemaps, so the command must read
    // on after a failure. The result is one submission with 3 + 2 = 5 addresses and exit status 0.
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
         "velocast-cli indexnow submit: " + server.baseUrl()
             + "/gone.xml could not be fetched: the server answered HTTP 404 Not Found.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Submissions pile up over the cases: the second run starts with one on record and must
        // leave two.
        const std::size_t before = server.indexNowSubmissions().size();
        const auto result = CliProcess::run({"indexnow", "submit", "--sitemap", address(c.path)});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        const auto received = server.indexNowSubmissions();
        // An assertion, because back() on an empty list would be undefined behaviour.
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back().urls, standard(c.announced));
        // Just the beginning is compared, as the summary follows the warning on standard error.
        EXPECT_TRUE(result.err.startsWith(QByteArray::fromStdString(c.warning))) << result.err.toStdString();
    }
}

TEST_F(CliIndexNowSourcesTest, ASitemapWithoutAddressesAnnouncesNothing)
{
    server.setPage("/page.html", "<html><body>Not a sitemap</body></html>", "text/html");
    // The first address fails at the fetch; the second is fetched well but its content is HTML, so
    // the two reasons differ.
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
    // Fetching the sitemaps does reach the server, so the posts are counted here, not the requests
    // as a whole.
    EXPECT_TRUE(indexNowPosts().empty());
}

// A server that never answers holds the command for the sitemap time-out at most; what was
// gathered before is announced, and the warning says what was not read.
TEST_F(CliIndexNowSourcesTest, ReadingTheSitemapsEndsAtTheTimeOut)
{
    const QStringList first = addresses("/first/", 2);
    server.setPage("/first.xml", urlset(first), "application/xml");
    server.setFault("/hang.xml", SandboxServer::Fault{.hang = true});
    // The entry after the hanging one could be read at once, but the time-out covers the whole
    // index, not one sitemap, so it is left out too. That makes "the last 2 sitemaps" of three.
    server.setPage("/index.xml", sitemapIndex({"/first.xml", "/hang.xml", "/first.xml"}), "application/xml");

    const auto started = std::chrono::steady_clock::now();
    const auto result = CliProcess::run(
        {"indexnow", "submit", "--sitemap", address("/index.xml"), "--sitemap-timeout", "2"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The 2 seconds of the time-out plus room for starting the process and sending the
    // announcement.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
    EXPECT_EQ(announced(), standard(first));
    EXPECT_TRUE(result.err.contains("reading the sitemaps took longer than 2 seconds; the last 2 sitemaps of "
                                    + address("/index.xml").toUtf8() + " were not read."))
        << result.err.toStdString();

    // Here the sitemap that was asked for hangs itself. Nothing has been gathered by then, so the
    // run fails with status 1 instead of announcing a part.
    const auto hanging = CliProcess::run(
        {"indexnow", "submit", "--sitemap", address("/hang.xml"), "--sitemap-timeout", "1"});
    ASSERT_TRUE(hanging.finished);
    EXPECT_EQ(hanging.exitCode, 1);
    EXPECT_TRUE(hanging.err.contains(address("/hang.xml").toUtf8() + " could not be read within 1 second."))
        << hanging.err.toStdString();
    // The one post is that of the first run; the second added none.
    EXPECT_EQ(indexNowPosts().size(), 1u);
}

} // namespace
