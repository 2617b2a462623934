#include "core/history/AnnouncementLedger.h"

#include "core/history/AnnouncementColumns.h"
#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"
#include "core/history/HistoryValue.h"
#include "core/history/ProcessIdentity.h"

#include <QSqlQuery>

#include <algorithm>
#include <numeric>
#include <vector>

namespace AnnouncementLedger {

namespace {

QString stateAfter(const AnnouncementAttempt &attempt)
{
    if (attempt.accepted)
        return QStringLiteral("accepted");
    return attempt.httpStatus && !attempt.unreadable ? QStringLiteral("refused") : QStringLiteral("failed");
}

} // namespace

Result<qint64> begin(const QSqlDatabase &database, const AnnouncementStart &start)
{
    const HistoryTable<AnnouncementRecord> &announcements = AnnouncementColumns::announcements();
    QSqlQuery insert(database);
    if (auto refused = HistorySql::prepare(
            insert, announcements.insertStatement({QStringLiteral("process_id"), QStringLiteral("process_start")})))
        return Result<qint64>::failure(*refused);
    AnnouncementRecord record;
    record.startedAt = QDateTime::currentDateTimeUtc();
    record.start = start;
    const qint64 processId = ProcessIdentity::currentId();
    insert.bindValue(0, processId);
    insert.bindValue(1, ProcessIdentity::startOf(processId));
    announcements.bindRecord(insert, record, 2);
    if (auto refused = HistorySql::exec(insert, QStringLiteral("Cannot record the start of the announcement")))
        return Result<qint64>::failure(*refused);
    return insert.lastInsertId().toLongLong();
}

Failure addAddresses(const QSqlDatabase &database, qint64 announcement, const QStringList &endpoints,
                     const QList<Address> &addresses, bool skipped)
{
    const HistoryTable<AnnouncedAddress> &table = AnnouncementColumns::addresses();
    QSqlQuery insert(database);
    // An address listed twice is announced, and kept, once.
    QString statement = table.insertStatement({QStringLiteral("announcement_id")});
    statement.replace(QStringLiteral("INSERT INTO"), QStringLiteral("INSERT OR IGNORE INTO"));
    if (auto refused = HistorySql::prepare(insert, statement))
        return refused;
    AnnouncedAddress row;
    row.state = skipped ? QStringLiteral("skipped") : QStringLiteral("unsent");
    // In the order of the table's key, each row lands next to the one before instead of
    // anywhere in the announcement's part of the file; stable, so a repeated address keeps
    // its first listing.
    std::vector<qsizetype> order(size_t(addresses.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&addresses](qsizetype left, qsizetype right) {
        return addresses.at(left).address < addresses.at(right).address;
    });
    for (const QString &endpoint : endpoints) {
        row.endpoint = endpoint;
        for (const qsizetype index : order) {
            const Address &address = addresses.at(index);
            row.address = address.address;
            row.lastmod = address.lastmod;
            insert.bindValue(0, announcement);
            table.bindRecord(insert, row, 1);
            if (auto refused = HistorySql::exec(insert, QStringLiteral("Cannot record the announced addresses")))
                return refused;
        }
    }
    return std::nullopt;
}

Failure recordAttempt(const QSqlDatabase &database, qint64 announcement, const AnnouncementAttempt &attempt)
{
    const HistoryTable<AnnouncementAttempt> &requests = AnnouncementColumns::requests();
    QSqlQuery request(database);
    if (auto refused = HistorySql::prepare(request, requests.insertStatement({QStringLiteral("announcement_id")})))
        return refused;
    request.bindValue(0, announcement);
    requests.bindRecord(request, attempt, 1);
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
    const QVariant status = HistoryValue::of(attempt.httpStatus);
    // In the order of the table's key, like the rows were added.
    QList<QByteArray> lines = attempt.urlLines.split('\n');
    std::sort(lines.begin(), lines.end());
    for (const QByteArray &line : std::as_const(lines)) {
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
