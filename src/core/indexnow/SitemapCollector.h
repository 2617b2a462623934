#pragma once

#include "core/settings/TransferSettings.h"

#include <QString>
#include <QStringList>

#include <chrono>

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
    // Reading gives up after this long in all, whatever each fetch's own time-out: an index of
    // 50,000 sitemaps on a server that never answers would otherwise hold the command for days.
    static constexpr std::chrono::seconds DefaultTimeLimit{600};
    // Nor does it go on once this many sitemaps of an index in a row could not be read: the
    // server or the index is broken, and each further one would cost another time-out.
    static constexpr int MaximumFailuresInARow = 10;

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
        // Each address's <lastmod> as the sitemap wrote it, or empty.
        QStringList lastModified;
    };

    // The fetches use the time-out and proxy given, read by the caller just before.
    SitemapCollector(Inet &inet, TransferSettings transfer);

    // Reads the transfer settings afresh, fetches the sitemap at the address and, for an
    // index, each sitemap it lists, one after another, for at most timeLimit in all. An index
    // inside an index is not followed: sitemaps may not nest. When reading stops early, the
    // addresses gathered so far are the result and a warning says what was not read.
    Result collect(const QString &sitemapAddress, std::chrono::seconds timeLimit = DefaultTimeLimit);
    // For a slot that runs while collect waits: gives up the fetch in progress, and no further
    // sitemap is fetched.
    void stop();

private:
    struct Fetched;
    Fetched fetch(const QString &address);
    // Adds the sitemap's addresses up to the total; false when the total was reached.
    static bool take(const QString &address, const SitemapReader &sitemap, Result &result);

    Inet &m_inet;
    TransferSettings m_transfer;
    bool m_stopRequested = false;
    bool m_timedOut = false;
};
