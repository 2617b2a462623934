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

// Where an announcement went; stored in indexnow_announcements.channel as 'indexnow', 'ping'
// (update services, over XML-RPC) and 'websub' (a feed's hubs).
enum class AnnouncementChannel {
    IndexNow,
    Ping,
    WebSub
};

namespace AnnouncementVocabulary {
QString text(AnnouncementSource source);
std::optional<AnnouncementSource> sourceFromText(const QString &text);
QString text(AnnouncementChannel channel);
std::optional<AnnouncementChannel> channelFromText(const QString &text);
} // namespace AnnouncementVocabulary

// What the ledger keeps about an announcement from its beginning.
struct AnnouncementStart {
    AnnouncementChannel channel = AnnouncementChannel::IndexNow;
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

// An announcement's row in indexnow_announcements.
struct AnnouncementRecord {
    qint64 id = 0;
    QDateTime startedAt;
    // Invalid while it runs.
    QDateTime endedAt;
    RunOutcome outcome = RunOutcome::Running;
    AnnouncementStart start;
};

// One attempt of one request, as the ledger keeps it (a row of indexnow_requests), with the
// addresses it carried.
struct AnnouncementAttempt {
    qint64 id = 0;
    QString endpoint;
    QString host;
    // Each address followed by a line feed.
    QByteArray urlLines;
    qint64 addresses = 0;
    int attempt = 1;
    // Unset when no answer came.
    std::optional<int> httpStatus;
    QString reason;
    QString transferError;
    QString retryAfter;
    // What the service said in its answer's body, for the channels whose services say
    // something (an update service's message); empty otherwise.
    QString message;
    QDateTime startedAt;
    double totalMs = 0;
    // The request's last answer: the addresses take their final state from it.
    bool final = true;
    bool accepted = false;
    // An answer came but said nothing the program could read (an update service's broken
    // XML): its addresses end 'failed', not 'refused'.
    bool unreadable = false;
};

// One address for one service in an announcement: a row of indexnow_addresses.
struct AnnouncedAddress {
    QString endpoint;
    QString address;
    // The sitemap's lastmod as written; empty when it gave none.
    QString lastmod;
    // 'unsent', 'accepted', 'refused', 'failed' or 'skipped'.
    QString state;
    std::optional<int> httpStatus;
    int attempts = 0;
    QDateTime answeredAt;
};
