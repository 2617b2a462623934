#include "core/history/AnnouncementLedger.h"

#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"
#include "core/history/ProcessIdentity.h"

#include <QSqlQuery>

namespace AnnouncementLedger {

namespace {

QString stateAfter(const AnnouncementAttempt &attempt)
{
    if (attempt.accepted)
        return QStringLiteral("accepted");
    return attempt.httpStatus != 0 ? QStringLiteral("refused") : QStringLiteral("failed");
}

} // namespace

Result<qint64> begin(const QSqlDatabase &database, const AnnouncementStart &start)
{
    QSqlQuery insert(database);
    if (auto refused = HistorySql::prepare(insert, QStringLiteral(R"(INSERT INTO indexnow_announcements
            (started_at, outcome, front_end, source, run_id, source_name, key_location, addresses, skipped,
             process_id, process_start)
            VALUES (?, 'running', ?, ?, ?, ?, ?, ?, ?, ?, ?))")))
        return Result<qint64>::failure(*refused);
    const qint64 processId = ProcessIdentity::currentId();
    for (const QVariant &value : {
             QVariant(HistoryTime::now()),
             QVariant(RunVocabulary::text(start.frontEnd)),
             QVariant(AnnouncementVocabulary::text(start.source)),
             HistorySql::valueOrNull(start.runId),
             HistorySql::textOrNull(start.sourceName),
             HistorySql::textOrNull(start.keyLocation),
             QVariant(start.addresses),
             QVariant(start.skipped),
             QVariant(processId),
             QVariant(ProcessIdentity::startOf(processId)),
         })
        insert.addBindValue(value);
    if (auto refused = HistorySql::exec(insert, QStringLiteral("Cannot record the start of the announcement")))
        return Result<qint64>::failure(*refused);
    return insert.lastInsertId().toLongLong();
}

Failure addAddresses(const QSqlDatabase &database, qint64 announcement, const QStringList &endpoints,
                     const QList<Address> &addresses, bool skipped)
{
    QSqlQuery insert(database);
    if (auto refused = HistorySql::prepare(
            insert, QStringLiteral("INSERT OR IGNORE INTO indexnow_addresses (announcement_id, endpoint, address, "
                                   "lastmod, state) VALUES (?, ?, ?, ?, ?)")))
        return refused;
    const QString state = skipped ? QStringLiteral("skipped") : QStringLiteral("unsent");
    for (const QString &endpoint : endpoints) {
        for (const Address &address : addresses) {
            insert.bindValue(0, announcement);
            insert.bindValue(1, endpoint);
            insert.bindValue(2, address.address);
            insert.bindValue(3, HistorySql::textOrNull(address.lastmod));
            insert.bindValue(4, state);
            if (auto refused = HistorySql::exec(insert, QStringLiteral("Cannot record the announced addresses")))
                return refused;
        }
    }
    return std::nullopt;
}

Failure recordAttempt(const QSqlDatabase &database, qint64 announcement, const AnnouncementAttempt &attempt)
{
    QSqlQuery request(database);
    if (auto refused = HistorySql::prepare(request, QStringLiteral(R"(INSERT INTO indexnow_requests
            (announcement_id, endpoint, host, addresses, attempt, http_status, reason, transfer_error,
             retry_after, started_at, total_ms)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))")))
        return refused;
    for (const QVariant &value : {
             QVariant(announcement),
             QVariant(attempt.endpoint),
             QVariant(attempt.host),
             QVariant(attempt.addresses),
             QVariant(attempt.attempt),
             attempt.httpStatus != 0 ? QVariant(attempt.httpStatus) : QVariant(),
             HistorySql::textOrNull(attempt.reason),
             HistorySql::textOrNull(attempt.transferError),
             HistorySql::textOrNull(attempt.retryAfter),
             QVariant(HistoryTime::text(attempt.startedAt)),
             QVariant(attempt.totalMs),
         })
        request.addBindValue(value);
    if (auto refused = HistorySql::exec(request, QStringLiteral("Cannot record an IndexNow request")))
        return refused;

    QSqlQuery update(database);
    const QString sql = attempt.final
                            ? QStringLiteral("UPDATE indexnow_addresses SET attempts = attempts + 1, http_status = ?, "
                                             "state = ?, answered_at = ? "
                                             "WHERE announcement_id = ? AND endpoint = ? AND address = ?")
                            : QStringLiteral("UPDATE indexnow_addresses SET attempts = attempts + 1, http_status = ? "
                                             "WHERE announcement_id = ? AND endpoint = ? AND address = ?");
    if (auto refused = HistorySql::prepare(update, sql))
        return refused;
    const QString answeredAt = HistoryTime::now();
    const QString state = stateAfter(attempt);
    const QVariant status = attempt.httpStatus != 0 ? QVariant(attempt.httpStatus) : QVariant();
    for (const QByteArray &line : attempt.urlLines.split('\n')) {
        if (line.isEmpty())
            continue;
        int column = 0;
        update.bindValue(column++, status);
        if (attempt.final) {
            update.bindValue(column++, state);
            update.bindValue(column++, answeredAt);
        }
        update.bindValue(column++, announcement);
        update.bindValue(column++, attempt.endpoint);
        update.bindValue(column++, QString::fromUtf8(line));
        if (auto refused = HistorySql::exec(update, QStringLiteral("Cannot record the answer for an address")))
            return refused;
    }
    return std::nullopt;
}

Failure end(const QSqlDatabase &database, qint64 announcement, RunOutcome outcome)
{
    QSqlQuery update(database);
    if (auto refused = HistorySql::prepare(
            update, QStringLiteral("UPDATE indexnow_announcements SET outcome = ?, ended_at = ? WHERE id = ?")))
        return refused;
    update.addBindValue(RunVocabulary::text(outcome));
    update.addBindValue(HistoryTime::now());
    update.addBindValue(announcement);
    return HistorySql::exec(update, QStringLiteral("Cannot record the end of the announcement"));
}

Failure reopen(const QSqlDatabase &database, qint64 announcement)
{
    QSqlQuery update(database);
    if (auto refused = HistorySql::prepare(update, QStringLiteral(R"(UPDATE indexnow_announcements
            SET outcome = 'running', ended_at = NULL, process_id = ?, process_start = ? WHERE id = ?)")))
        return refused;
    const qint64 processId = ProcessIdentity::currentId();
    update.addBindValue(processId);
    update.addBindValue(ProcessIdentity::startOf(processId));
    update.addBindValue(announcement);
    return HistorySql::exec(update, QStringLiteral("Cannot resume the announcement"));
}

} // namespace AnnouncementLedger
