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

} // namespace AnnouncementVocabulary
