/*
 * Gathers page addresses by fetching one sitemap and, when it is an index, its children one by one
 * into a single Result. fetch downloads and parses, leftOut words what the reader dropped, and
 * take copies addresses up to the shared total. Two flags, cleared when collect starts, tell why a
 * fetch was cut short: stop() sets one and the overall timer the other, and both cancel the
 * transfer. They can change while a fetch waits in its event loop, so collect tests them after
 * each fetch.
 */
#include "core/indexnow/SitemapCollector.h"

#include "core/indexnow/SitemapReader.h"
#include "core/net/FetchFailure.h"
#include "core/net/Inet.h"
#include "core/settings/TransferSettings.h"

#include <QTimer>

#include <algorithm>

namespace {

// What the reader left out of a sitemap it did read, in sentences naming the sitemap.
QStringList leftOut(const QString &address, const SitemapReader &sitemap)
{
    QStringList notes;
    if (!sitemap.error.isEmpty())
        notes.append(
            QStringLiteral("%1: %2 Only the entries before that point were taken.").arg(address, sitemap.error));
    if (sitemap.skippedEntries > 0)
        notes.append(QStringLiteral("%1: %2 entries without a usable web address were left out.")
                         .arg(address)
                         .arg(sitemap.skippedEntries));
    if (sitemap.entriesOverLimit > 0)
        notes.append(QStringLiteral("%1: %2 entries beyond the first %3 were left out.")
                         .arg(address)
                         .arg(sitemap.entriesOverLimit)
                         .arg(SitemapReader::MaximumEntries));
    return notes;
}

QString seconds(std::chrono::seconds duration)
{
    return duration.count() == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(duration.count());
}

} // namespace

// One of two states: failure is empty and sitemap holds a known kind, or failure is set and
// sitemap is only a default value.
struct SitemapCollector::Fetched {
    SitemapReader sitemap;
    // Why the address gave no sitemap at all, as a sentence; empty when it did.
    QString failure;
};

SitemapCollector::SitemapCollector(Inet &inet, TransferSettings transfer)
    : m_inet(inet)
    , m_transfer(std::move(transfer))
{
}

SitemapCollector::Result SitemapCollector::collect(const QString &sitemapAddress, std::chrono::seconds timeLimit)
{
    m_stopRequested = false;
    m_timedOut = false;
    m_transfer.applyTo(m_inet);
    // One timer spans the root and all children. It can fire because OpenURL runs an event loop
    // while waiting, and being local it cannot outlive this call and cancel a later transfer.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [this] {
        m_timedOut = true;
        m_inet.Cancel();
    });
    limit.start(timeLimit);
    Result result;
    // Replaces the whole result, so addresses and warnings gathered before the stop are dropped.
    const auto stopped = [&] {
        if (m_stopRequested)
            result = Result{{}, {}, {}, true, {}};
        return m_stopRequested;
    };

    const Fetched root = fetch(sitemapAddress);
    // The flags come before the failure text, because a cancelled fetch also returns as a failure
    // and would be reported as an ordinary one.
    if (stopped())
        return result;
    if (m_timedOut) {
        result.error = QStringLiteral("%1 could not be read within %2.").arg(sitemapAddress, seconds(timeLimit));
        return result;
    }
    if (!root.failure.isEmpty()) {
        result.error = root.failure;
        return result;
    }
    result.warnings = leftOut(sitemapAddress, root.sitemap);
    if (root.sitemap.kind == SitemapReader::Kind::UrlSet) {
        take(sitemapAddress, root.sitemap, result);
    } else {
        const QStringList &children = root.sitemap.locations;
        int failuresInARow = 0;
        for (qsizetype i = 0; i < children.size(); ++i) {
            const Fetched child = m_timedOut ? Fetched{} : fetch(children[i]);
            if (stopped())
                return result;
            // The interrupted sitemap counts as unread: a time-out at i = 3 of 10 children reports
            // the last 7.
            if (m_timedOut) {
                result.warnings.append(
                    QStringLiteral(
                        "Reading the sitemaps took longer than %1; the last %2 sitemaps of %3 were not read.")
                        .arg(seconds(timeLimit))
                        .arg(children.size() - i)
                        .arg(sitemapAddress));
                break;
            }
            if (!child.failure.isEmpty()) {
                result.warnings.append(child.failure);
                // With 50 children that all fail, this ends at i = 9 and reports 40 untried. If
                // the tenth failure is the last child, nothing was skipped and no such warning is
                // added.
                if (++failuresInARow == MaximumFailuresInARow && i + 1 < children.size()) {
                    result.warnings.append(
                        QStringLiteral("%1 sitemaps of %2 in a row could not be read; the last %3 were not tried.")
                            .arg(failuresInARow)
                            .arg(sitemapAddress)
                            .arg(children.size() - i - 1));
                    break;
                }
                continue;
            }
            // Any child that could be parsed breaks the run of failures, even a nested index that
            // contributes no addresses.
            failuresInARow = 0;
            result.warnings.append(leftOut(children[i], child.sitemap));
            if (child.sitemap.kind == SitemapReader::Kind::SitemapIndex) {
                result.warnings.append(
                    QStringLiteral("%1 is a sitemap index itself; the sitemaps it lists were not read.")
                        .arg(children[i]));
                continue;
            }
            // take also returns false when the total is met exactly, so the warning depends on
            // whether children remain.
            if (!take(children[i], child.sitemap, result) && i + 1 < children.size()) {
                result.warnings.append(QStringLiteral("The last %1 sitemaps of %2 were not read.")
                                           .arg(children.size() - i - 1)
                                           .arg(sitemapAddress));
                break;
            }
        }
    }
    if (result.addresses.isEmpty())
        result.error = QStringLiteral("%1 lists no page address that can be announced.").arg(sitemapAddress);
    return result;
}

void SitemapCollector::stop()
{
    // Lets collect tell a requested stop from a failed fetch. A call made before collect has no
    // effect, since collect clears the flag.
    m_stopRequested = true;
    m_inet.Cancel();
}

SitemapCollector::Fetched SitemapCollector::fetch(const QString &address)
{
    const std::optional<QByteArray> body = m_inet.OpenURL(address);
    if (!body)
        return {{}, QStringLiteral("%1 could not be fetched: %2.").arg(address, FetchFailure(m_inet))};
    SitemapReader sitemap = SitemapReader::read(*body);
    // Unknown means that no sitemap root was recognised. An error further into the document leaves
    // the kind set, so the entries read until then are kept and leftOut reports the error.
    if (sitemap.kind == SitemapReader::Kind::Unknown)
        return {{}, QStringLiteral("%1 is not a sitemap. %2").arg(address, sitemap.error)};
    return {std::move(sitemap), {}};
}

bool SitemapCollector::take(const QString &address, const SitemapReader &sitemap, Result &result)
{
    // With 480,000 addresses held, room is 20,000: a sitemap of 50,000 gives 20,000 and a warning
    // about 30,000, while one of exactly 20,000 fits without a warning but still returns false.
    const qsizetype room = MaximumAddresses - result.addresses.size();
    const qsizetype taken = std::min(room, sitemap.locations.size());
    result.addresses.append(sitemap.locations.first(taken));
    // Cut at the same count as the addresses, so that an index means the same page in both lists.
    result.lastModified.append(sitemap.lastModified.first(taken));
    if (taken == sitemap.locations.size())
        return taken < room;
    result.warnings.append(QStringLiteral("%1: %2 addresses beyond a total of %3 were left out.")
                               .arg(address)
                               .arg(sitemap.locations.size() - taken)
                               .arg(MaximumAddresses));
    return false;
}
