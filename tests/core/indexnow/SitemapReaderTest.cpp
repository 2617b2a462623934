/*
 * Hands documents as plain bytes to SitemapReader::read, without any network, and checks the
 * object that comes back. Its fields are the whole result: the kind of document, the locations in
 * order, the counts of entries skipped or over the limit, and an error text. Locations and error
 * can both be filled, since a document that breaks halfway keeps what came before, while one
 * refused as a whole has kind Unknown and no locations.
 */
#include "core/indexnow/SitemapReader.h"
#include "support/GzipData.h"

#include <gtest/gtest.h>

using Kind = SitemapReader::Kind;

namespace {

// The entries are inserted as they are, so a test can pass broken XML. The image prefix is
// declared here because an undeclared one would itself be an XML error.
QByteArray urlset(const QByteArray &entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"\n"
           "        xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">\n"
           + entries + "</urlset>\n";
}

QByteArray entry(const QByteArray &location)
{
    return "<url><loc>" + location + "</loc><lastmod>2026-01-01</lastmod></url>\n";
}

} // namespace

TEST(SitemapReader, ReadsThePageAddressesOfAUrlSetInOrder)
{
    // Blanks and line ends around an address are trimmed, the escaped ampersand is decoded, and
    // the image:loc in the other namespace is not taken for a page.
    const SitemapReader sitemap = SitemapReader::read(
        urlset(entry("https://www.example.com/") + entry("  https://www.example.com/a?x=1&amp;y=2\n ")
               + "<url><loc>https://www.example.com/b</loc>"
                 "<image:image><image:loc>https://cdn.example.com/b.png</image:loc></image:image></url>\n"));

    EXPECT_EQ(sitemap.kind, Kind::UrlSet);
    EXPECT_EQ(sitemap.locations, (QStringList{"https://www.example.com/", "https://www.example.com/a?x=1&y=2",
                                              "https://www.example.com/b"}));
    EXPECT_EQ(sitemap.skippedEntries, 0);
    EXPECT_EQ(sitemap.error, "");
}

TEST(SitemapReader, ReadsTheSitemapAddressesOfAnIndex)
{
    const SitemapReader index = SitemapReader::read(
        "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
        "<sitemap><loc>https://www.example.com/one.xml</loc></sitemap>"
        "<sitemap><loc>https://www.example.com/two.xml.gz</loc><lastmod>2026-01-01</lastmod></sitemap>"
        "</sitemapindex>");
    EXPECT_EQ(index.kind, Kind::SitemapIndex);
    EXPECT_EQ(index.locations, (QStringList{"https://www.example.com/one.xml", "https://www.example.com/two.xml.gz"}));
}

TEST(SitemapReader, ReadsAGzipCompressedSitemapAndRefusesADamagedOne)
{
    const QByteArray compressed = GzipData::compress(
        urlset(entry("https://www.example.com/a") + entry("https://www.example.com/b")));
    // Nothing but the bytes is passed, so the compression must be recognised from them.
    const SitemapReader sitemap = SitemapReader::read(compressed);
    EXPECT_EQ(sitemap.locations, (QStringList{"https://www.example.com/a", "https://www.example.com/b"}));
    EXPECT_EQ(sitemap.error, "");

    // One is cut in half; the other keeps the ten bytes of a gzip header and goes on with data
    // that is no deflate stream.
    for (const QByteArray &damaged :
         {compressed.left(compressed.size() / 2), compressed.left(10) + QByteArray(40, 'x')}) {
        const SitemapReader broken = SitemapReader::read(damaged);
        // Unlike with broken XML, nothing unpacked before the damage is kept.
        EXPECT_TRUE(broken.locations.isEmpty());
        EXPECT_TRUE(broken.error.startsWith("The compressed sitemap cannot be read")) << broken.error.toStdString();
    }
}

TEST(SitemapReader, AnOddEntryCostsOnlyItself)
{
    const SitemapReader sitemap = SitemapReader::read(
        urlset(entry("https://www.example.com/1") + "<url><lastmod>2026-01-01</lastmod></url>\n" + entry("")
               + entry("javascript:alert(1)") + entry("/relative") + entry("https://user@www.example.com/")
               + "<url><loc>https://www.example.com/x</loc><loc>https://www.example.com/y</loc></url>\n"
               + "<url><loc>https://www.example.com/<b>bold</b></loc></url>\n" + entry("https://www.example.com/2")));

    EXPECT_EQ(sitemap.locations, (QStringList{"https://www.example.com/1", "https://www.example.com/2"}));
    // No loc, an empty one, a script address, a relative one, one with a user name, two locs in
    // one url, and markup inside loc: seven in all.
    EXPECT_EQ(sitemap.skippedEntries, 7);
    EXPECT_EQ(sitemap.error, "");
}

TEST(SitemapReader, StopsAtBrokenXmlKeepingWhatCameBefore)
{
    // The second loc is never closed, so the parser fails at the closing url tag. The third entry
    // is well formed but lies beyond that point and is lost.
    const SitemapReader sitemap = SitemapReader::read(urlset(entry("https://www.example.com/1")
                                                             + "<url><loc>https://www.example.com/2</url>\n"
                                                             + entry("https://www.example.com/3")));
    EXPECT_EQ(sitemap.locations, QStringList{"https://www.example.com/1"});
    EXPECT_TRUE(sitemap.error.startsWith("The sitemap cannot be read past line")) << sitemap.error.toStdString();
}

TEST(SitemapReader, RefusesDocumentsThatAreNoSitemapOrDeclareEntities)
{
    // In order: another root element, the right root in a foreign namespace, entities declared
    // within the document, an external DTD, and an empty body.
    const QByteArray refused[] = {
        "<html><body>Not found</body></html>",
        "<urlset xmlns=\"http://example.com/other\"><url><loc>https://www.example.com/</loc></url></urlset>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE urlset [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>\n"
        "<urlset "
        "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>https://www.example.com/&b;</loc></url></"
        "urlset>",
        "<!DOCTYPE urlset SYSTEM "
        "\"file:///etc/passwd\"><urlset><url><loc>https://www.example.com/</loc></url></urlset>",
        "",
    };
    for (const QByteArray &document : refused) {
        const SitemapReader sitemap = SitemapReader::read(document);
        EXPECT_EQ(sitemap.kind, Kind::Unknown) << document.toStdString();
        EXPECT_TRUE(sitemap.locations.isEmpty());
        EXPECT_FALSE(sitemap.error.isEmpty());
    }
}

TEST(SitemapReader, TakesAtMostFiftyThousandAddresses)
{
    QByteArray entries;
    // The numbers run from 0 to 50002, so 49999 is the last one kept and three are over.
    for (int i = 0; i < SitemapReader::MaximumEntries + 3; ++i)
        entries += "<url><loc>https://www.example.com/" + QByteArray::number(i) + "</loc></url>\n";
    const SitemapReader sitemap = SitemapReader::read(urlset(entries));
    ASSERT_EQ(sitemap.locations.size(), 50'000);
    EXPECT_EQ(sitemap.locations.last(), "https://www.example.com/49999");
    // Entries over the limit are counted apart and are no error.
    EXPECT_EQ(sitemap.entriesOverLimit, 3);
    EXPECT_EQ(sitemap.error, "");
}

TEST(SitemapReader, RefusesABodyThatDecompressesBeyondTheLimit)
{
    // A few kilobytes that would unpack to more than the largest allowed sitemap.
    const QByteArray bomb = GzipData::compress(QByteArray(SitemapReader::MaximumBytes + 1, ' '));
    const SitemapReader sitemap = SitemapReader::read(bomb);
    EXPECT_TRUE(sitemap.locations.isEmpty());
    EXPECT_TRUE(sitemap.error.contains("decompresses to more than")) << sitemap.error.toStdString();
}
