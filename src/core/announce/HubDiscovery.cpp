/*
 * Fetches a feed through the shared transfer component and gathers the hubs it names. A timer and
 * stop both end the wait by cancelling the transfer, so flags set beforehand tell the two apart
 * from an ordinary failure. The body is then unpacked if needed, held to the size limit and
 * searched together with the Link headers.
 */
#include "core/announce/HubDiscovery.h"

#include "core/announce/FeedHubs.h"
#include "core/indexnow/SitemapCollector.h"
#include "core/indexnow/SitemapReader.h"
#include "core/net/FetchFailure.h"
#include "core/net/GzipBody.h"
#include "core/net/Inet.h"
#include "core/net/WebAddress.h"

#include <QTimer>
#include <QUrl>

HubDiscovery::HubDiscovery(Inet &inet, TransferSettings transfer)
    : m_inet(inet)
    , m_transfer(std::move(transfer))
{
}

std::chrono::seconds HubDiscovery::timeLimit()
{
    return SitemapCollector::DefaultTimeLimit;
}

Result<QStringList> HubDiscovery::discover(const QString &feed)
{
    using Found = Result<QStringList>;
    if (!WebAddress::isWebAddress(feed))
        return Found::failure(QStringLiteral("The feed's address must begin with http:// or https://."));
    // A stop of an earlier call must not end this one.
    m_stopRequested = false;
    m_transfer.applyTo(m_inet);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    // The flag goes up before the cancel, so that it is already set when the wait below returns.
    QObject::connect(&limit, &QTimer::timeout, [this, &timedOut] {
        timedOut = true;
        m_inet.Cancel();
    });
    limit.start(timeLimit());
    QStringList links;
    const QMetaObject::Connection heard = QObject::connect(
        &m_inet, &Inet::finished, [&links](const TransferOutcome &outcome) { links = outcome.links; });
    std::optional<QByteArray> body = m_inet.OpenURL(feed);
    // The slot writes to a local variable, while the component outlives this call and would go on
    // calling it.
    QObject::disconnect(heard);
    // Asked before the time-out and the missing body, since a cancelled fetch would otherwise be
    // reported as a failed one.
    if (m_stopRequested)
        return Found::failure(QStringLiteral("Stopped."));
    if (timedOut)
        return Found::failure(
            QStringLiteral("%1 could not be read within %2 seconds.").arg(feed).arg(timeLimit().count()));
    if (!body)
        return Found::failure(QStringLiteral("%1 could not be fetched: %2.").arg(feed, FetchFailure(m_inet)));
    if (GzipBody::isCompressed(*body)) {
        // The limit applies to the unpacked size, as a small compressed body can grow far beyond
        // it.
        GzipBody::Result plain = GzipBody::decompress(*body, SitemapReader::MaximumBytes);
        if (!plain.error.isEmpty())
            return Found::failure(QStringLiteral("%1 could not be read: %2").arg(feed, plain.error));
        body = std::move(plain.data);
    } else if (body->size() > SitemapReader::MaximumBytes) {
        return Found::failure(
            QStringLiteral("%1 is larger than %2 MiB.").arg(feed).arg(SitemapReader::MaximumBytes / (1024 * 1024)));
    }
    const QUrl address(feed);
    // Header hubs come first, then those only the document names.
    QStringList hubs = FeedHubs::inLinkHeaders(links, address);
    const FeedHubs::Found inDocument = FeedHubs::inFeed(*body, address);
    for (const QString &hub : inDocument.hubs) {
        if (!hubs.contains(hub))
            hubs.append(hub);
    }
    if (hubs.isEmpty()) {
        // A broken document matters only when no hub was found at all; with one from the headers
        // or from before the error, the discovery succeeds.
        const QString why = inDocument.error.isEmpty() ? QString() : QLatin1Char(' ') + inDocument.error;
        return Found::failure(QStringLiteral("%1 names no WebSub hub.%2").arg(feed, why));
    }
    return hubs;
}

void HubDiscovery::stop()
{
    m_stopRequested = true;
    m_inet.Cancel();
}
