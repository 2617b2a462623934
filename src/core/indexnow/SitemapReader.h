#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The addresses in a sitemap ("<urlset><url><loc>") or a sitemap index
// ("<sitemapindex><sitemap><loc>"), plain or gzip-compressed.
struct SitemapReader {
    // A sitemap may list no more addresses than this; the rest are left out.
    static constexpr qsizetype MaximumEntries = 50'000;
    // Nor be larger than this once decompressed.
    static constexpr qsizetype MaximumBytes = 50 * 1024 * 1024;

    enum class Kind {
        Unknown,
        UrlSet,
        SitemapIndex
    };

    Kind kind = Kind::Unknown;
    // Page addresses for a sitemap, sitemap addresses for an index, in document order.
    QStringList locations;
    // Each location's <lastmod> as written, or empty; as many as there are locations.
    QStringList lastModified;
    // Entries without a usable http or https address; each costs only itself.
    qsizetype skippedEntries = 0;
    // Entries beyond MaximumEntries.
    qsizetype entriesOverLimit = 0;
    // Why reading stopped early; the locations read before stay. Empty when the whole
    // document was read.
    QString error;

    static SitemapReader read(const QByteArray &body);
};
