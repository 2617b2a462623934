/*
 * Turns announcement sources and channels into the words the ledger stores, and back. Each reverse
 * lookup passes its enumerators through text() and compares, so a word is spelled in one place and
 * both directions agree. The match is exact: "sitemap" gives Sitemap, while "Sitemap" or an empty
 * string gives nullopt.
 */
#include "core/history/AnnouncementRecords.h"

namespace AnnouncementVocabulary {

QString text(AnnouncementSource source)
{
    switch (source) {
    case AnnouncementSource::Addresses: return QStringLiteral("addresses");
    case AnnouncementSource::File: return QStringLiteral("file");
    case AnnouncementSource::Sitemap: return QStringLiteral("sitemap");
    case AnnouncementSource::AfterRun: return QStringLiteral("after run");
    }
    return {};
}

std::optional<AnnouncementSource> sourceFromText(const QString &text)
{
    // A new enumerator must join this list as well as the switch, or its stored word would read
    // back as nullopt.
    for (const AnnouncementSource source : {AnnouncementSource::Addresses, AnnouncementSource::File,
                                            AnnouncementSource::Sitemap, AnnouncementSource::AfterRun}) {
        // Qualified because the parameter text hides the function.
        if (AnnouncementVocabulary::text(source) == text)
            return source;
    }
    return std::nullopt;
}

} // namespace AnnouncementVocabulary

namespace AnnouncementVocabulary {

QString text(AnnouncementChannel channel)
{
    switch (channel) {
    case AnnouncementChannel::IndexNow: return QStringLiteral("indexnow");
    case AnnouncementChannel::Ping: return QStringLiteral("ping");
    case AnnouncementChannel::WebSub: return QStringLiteral("websub");
    }
    return {};
}

std::optional<AnnouncementChannel> channelFromText(const QString &text)
{
    for (const AnnouncementChannel channel :
         {AnnouncementChannel::IndexNow, AnnouncementChannel::Ping, AnnouncementChannel::WebSub}) {
        if (AnnouncementVocabulary::text(channel) == text)
            return channel;
    }
    return std::nullopt;
}

} // namespace AnnouncementVocabulary
