#pragma once

#include "core/base/Failure.h"
#include "core/base/Result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// What the IndexNow ledger answers: what an announcement left unsent, when a service last took
// an address, and the last answer per host and service.
namespace AnnouncementQueries {

struct Announcement {
    qint64 id = 0;
    QString outcome;
    QString keyLocation;
};

struct Unsent {
    QString endpoint;
    QString address;
};

// The last answer one service gave for one host, and whether the key worked there before.
struct HostAnswer {
    QString host;
    QString endpoint;
    // 0 when no answer came.
    int httpStatus = 0;
    QString transferError;
    QDateTime answeredAt;
    // Set when the service refused the key (403, 422) after it had accepted it: the first
    // refusal since the last acceptance.
    std::optional<QDateTime> keyRefusedSince;
};

// Nothing when there is no announcement with that id.
Result<std::optional<Announcement>> announcement(const QSqlDatabase &database, qint64 id);
// Ordered by endpoint, then address.
Result<QList<Unsent>> unsent(const QSqlDatabase &database, qint64 id);
// IndexNow's only: update services and hubs have no key.
Result<QList<HostAnswer>> hostAnswers(const QSqlDatabase &database);

// When any of the services last accepted each address, for "only new and changed pages".
class LastAcceptance
{
public:
    // expected: about how many addresses have been accepted, to make room for at once.
    LastAcceptance(const QSqlDatabase &database, QStringList endpoints, qsizetype expected = 0);
    // Invalid when none of them has accepted it; the reason when the history cannot be read.
    Result<QDateTime> of(const QString &address);

private:
    Failure load();

    QSqlDatabase m_database;
    QStringList m_endpoints;
    // Address to the text of its last acceptance, read at the first question.
    QHash<QString, QString> m_accepted;
    QHash<QString, QDateTime> m_times;
    // The time asked for last; neighbours in a sitemap mostly share it.
    QString m_lastText;
    QDateTime m_lastTime;
    qsizetype m_expected = 0;
    bool m_loaded = false;
};

} // namespace AnnouncementQueries
