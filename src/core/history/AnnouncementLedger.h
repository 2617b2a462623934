#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/history/AnnouncementRecords.h"
#include "core/history/RunVocabulary.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The writes of the IndexNow ledger (indexnow_announcements, indexnow_requests,
// indexnow_addresses). Each is a step inside the caller's transaction: the history's writer
// thread runs the steps that wait together in one.
namespace AnnouncementLedger {

// An address to announce, with the sitemap's lastmod when it gave one.
struct Address {
    QString address;
    QString lastmod;
};

// Hands write the addresses, in their order, as JSON arrays of [address, lastmod or null], one
// part at a time, each short enough for one statement; the first refusal ends it.
Failure forEachJsonPart(const QList<Address> &addresses, const std::function<Failure(const QByteArray &part)> &write);

// The new announcement's id; it stays 'running', owned by this process, until end.
Result<qint64> begin(const QSqlDatabase &database, const AnnouncementStart &start);
// One 'skipped' row per address and endpoint: the addresses "only new and changed pages" left
// out. (Those to send wait in PendingAddresses until their answers come.)
Failure addSkipped(const QSqlDatabase &database, qint64 announcement, const QStringList &endpoints,
                   const QList<Address> &addresses);
// The attempt's row, and for its addresses at that endpoint one more attempt and the answer;
// the final answer also gives their state. lastmods: the sitemap's lastmod of addresses that
// have no row yet.
Failure recordAttempt(const QSqlDatabase &database, qint64 announcement, const AnnouncementAttempt &attempt,
                      const QHash<QString, QString> &lastmods = {});
Failure end(const QSqlDatabase &database, qint64 announcement, RunOutcome outcome);
// A resumed announcement runs again, owned by this process.
Failure reopen(const QSqlDatabase &database, qint64 announcement);

} // namespace AnnouncementLedger
