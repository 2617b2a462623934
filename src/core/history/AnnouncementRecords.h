#pragma once

#include "core/history/RunVocabulary.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Where the addresses of an IndexNow announcement came from; stored in
// indexnow_announcements.source as 'addresses', 'file', 'sitemap' and 'after run'.
enum class AnnouncementSource {
    Addresses,
    File,
    Sitemap,
    AfterRun
};

namespace AnnouncementVocabulary {
QString text(AnnouncementSource source);
} // namespace AnnouncementVocabulary

// What the ledger keeps about an announcement from its beginning.
struct AnnouncementStart {
    FrontEnd frontEnd = FrontEnd::CommandLine;
    AnnouncementSource source = AnnouncementSource::Addresses;
    // The run an announcement after Submit! followed.
    std::optional<qint64> runId;
    // The file or sitemap named; empty for addresses given one by one.
    QString sourceName;
    // Empty for "/KEY.txt" on each host.
    QString keyLocation;
    qint64 addresses = 0;
    qint64 skipped = 0;
};

// One attempt of one request, as the ledger keeps it, with the addresses it carried.
struct AnnouncementAttempt {
    QString endpoint;
    QString host;
    // Each address followed by a line feed.
    QByteArray urlLines;
    qint64 addresses = 0;
    int attempt = 1;
    // 0 when no answer came.
    int httpStatus = 0;
    QString reason;
    QString transferError;
    QString retryAfter;
    QDateTime startedAt;
    double totalMs = 0;
    // The request's last answer: the addresses take their final state from it.
    bool final = true;
    bool accepted = false;
};
