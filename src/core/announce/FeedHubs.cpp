/*
 * Collects hub addresses from two places, the XML of a feed and the Link headers that came with
 * it. Both ways test the relation with namesHub and pass the address to add, which resolves it,
 * drops what is no web address and keeps the order without repeats. The two lists are built
 * separately, so a hub named in both places appears in each.
 */
#include "core/announce/FeedHubs.h"

#include "core/net/WebAddress.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

bool namesHub(QStringView rel)
{
    // rel holds a list of relations separated by spaces, compared without regard to case.
    for (const QStringView relation : rel.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (relation.compare(QLatin1String("hub"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void add(QStringList &hubs, const QUrl &feed, const QString &href)
{
    // A relative href such as "/hub" becomes a full address on the feed's host. The encoded form
    // is what gets compared, so differently written but equal addresses can match.
    const QString hub = feed.resolved(QUrl(href.trimmed())).toString(QUrl::FullyEncoded);
    if (WebAddress::isWebAddress(hub) && !hubs.contains(hub))
        hubs.append(hub);
}

} // namespace

namespace FeedHubs {

Found inFeed(const QByteArray &body, const QUrl &feed)
{
    Found found;
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Returning here keeps the hubs found so far, and nothing after the declaration is read.
        if (token == QXmlStreamReader::DTD) {
            found.error = QStringLiteral("The feed declares a document type, which is refused.");
            return found;
        }
        // name() is the local name without its prefix, so link and atom:link both match, at
        // whatever depth they stand.
        if (token != QXmlStreamReader::StartElement || reader.name() != QLatin1String("link"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (namesHub(attributes.value(QLatin1String("rel"))) && attributes.hasAttribute(QLatin1String("href")))
            add(found.hubs, feed, attributes.value(QLatin1String("href")).toString());
    }
    // Hubs read before the malformed spot stay in the result beside the error.
    if (reader.hasError())
        found.error = QStringLiteral("The feed is not well-formed XML: %1.").arg(reader.errorString());
    return found;
}

QStringList inLinkHeaders(const QStringList &headers, const QUrl &feed)
{
    // <address>; param; rel="a b", <address>; … — commas may stand inside the address.
    static const QRegularExpression link(QString::fromLatin1(R"re(<([^>]*)>((?:\s*;\s*[^;,]+)*))re"));
    static const QRegularExpression rel(QString::fromLatin1(R"re(;\s*rel\s*=\s*(?:"([^"]*)"|([^\s;,"]+)))re"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList hubs;
    for (const QString &header : headers) {
        for (const QRegularExpressionMatch &match : link.globalMatch(header)) {
            const QRegularExpressionMatch relation = rel.match(match.captured(2));
            if (!relation.hasMatch())
                continue;
            // Only one group takes part in a match: rel="self hub" fills the first, while rel=hub
            // leaves it null and fills the second.
            const QString relations = relation.captured(1).isNull() ? relation.captured(2) : relation.captured(1);
            if (namesHub(relations))
                add(hubs, feed, match.captured(1));
        }
    }
    return hubs;
}

} // namespace FeedHubs
