#pragma once

#include <QString>
#include <QStringList>

class Inet;
struct SitemapReader;

// The page addresses a site lists in its sitemap, fetched from the web: those of a sitemap, or
// those of every sitemap a sitemap index lists. Each fetch waits for its answer as the
// key-file check does, while the event loop keeps running.
class SitemapCollector
{
public:
    // All the sitemaps of an index together give no more addresses than this, fifty full
    // requests, so that a huge or hostile index cannot fill the memory or hold the command
    // for hours.
    static constexpr qsizetype MaximumAddresses = 500'000;

    struct Result {
        QStringList addresses;
        // What the user should know although addresses were gathered: a sitemap of the index
        // that could not be read, entries that were left out. One sentence each.
        QStringList warnings;
        // Why no address can be announced: the sitemap could not be fetched, is no sitemap
        // or lists nothing. Empty otherwise.
        QString error;
        // stop() was called; nothing else in the result counts.
        bool stopped = false;
    };

    explicit SitemapCollector(Inet &inet);

    // Reads the transfer settings afresh, fetches the sitemap at the address and, for an
    // index, each sitemap it lists, one after another. An index inside an index is not
    // followed: sitemaps may not nest.
    Result collect(const QString &sitemapAddress);
    // For a slot that runs while collect waits: gives up the fetch in progress, and no further
    // sitemap is fetched.
    void stop();

private:
    struct Fetched;
    Fetched fetch(const QString &address);
    // Adds the sitemap's addresses up to the total; false when the total was reached.
    static bool take(const QString &address, const SitemapReader &sitemap, Result &result);

    Inet &m_inet;
    bool m_stopRequested = false;
};
