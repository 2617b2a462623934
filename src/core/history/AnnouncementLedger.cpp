#include "core/history/AnnouncementLedger.h"

#include "core/history/AnnouncementColumns.h"
#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"
#include "core/history/HistoryValue.h"
#include "core/history/JsonArrayText.h"
#include "core/history/ProcessIdentity.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace AnnouncementLedger {

namespace {

// Addresses go to SQLite as one JSON array per statement: one statement costs SQLite's own work
// per row, where one statement per row costs far more around it; a part's text stays a few
// hundred kilobytes.
constexpr qsizetype RowsPerStatement = 10'000;

QString stateAfter(const AnnouncementAttempt &attempt)
{
    if (attempt.accepted)
        return QStringLiteral("accepted");
    return attempt.httpStatus && !attempt.unreadable ? QStringLiteral("refused") : QStringLiteral("failed");
}

} // namespace

Failure forEachJsonPart(const QList<Address> &addresses, const std::function<Failure(const QByteArray &part)> &write)
{
    for (qsizetype first = 0; first < addresses.size(); first += RowsPerStatement) {
        JsonArrayText part;
        for (qsizetype index = first; index < std::min(addresses.size(), first + RowsPerStatement); ++index)
            part.addPair(addresses.at(index).address, addresses.at(index).lastmod);
        if (auto refused = write(part.take()))
            return refused;
    }
    return std::nullopt;
}

Result<qint64> begin(const QSqlDatabase &database, const AnnouncementStart &start)
{
    const HistoryTable<AnnouncementRecord> &announcements = AnnouncementColumns::announcements();
    QSqlQuery insert(database);
    if (auto refused = HistorySql::prepare(
            insert, announcements.insertStatement({QStringLiteral("process_id"), QStringLiteral("process_start"),
                                                    QStringLiteral("in_last_accepted")})))
        return Result<qint64>::failure(*refused);
    AnnouncementRecord record;
    record.startedAt = QDateTime::currentDateTimeUtc();
    record.start = start;
    const qint64 processId = ProcessIdentity::currentId();
    insert.bindValue(0, processId);
    insert.bindValue(1, ProcessIdentity::startOf(processId));
    // Its acceptances join the last acceptances at its end, all at once.
    insert.bindValue(2, 0);
    announcements.bindRecord(insert, record, 3);
    if (auto refused = HistorySql::exec(insert, QStringLiteral("Cannot record the start of the announcement")))
        return Result<qint64>::failure(*refused);
    return insert.lastInsertId().toLongLong();
}

Failure addSkipped(const QSqlDatabase &database, qint64 announcement, const QStringList &endpoints,
                   const QList<Address> &addresses)
{
    // An address listed twice is announced, and kept, once.
    QSqlQuery insert(database);
    if (auto refused = HistorySql::prepare(insert, QStringLiteral(R"(INSERT OR IGNORE INTO indexnow_addresses
            (announcement_id, endpoint, address, lastmod, state)
            SELECT ?, ?, value ->> 0, value ->> 1, 'skipped' FROM json_each(CAST(? AS TEXT)))")))
        return refused;
    // In the order of the table's key, each row lands next to the one before instead of
    // anywhere in the announcement's part of the file; stable, so a repeated address keeps
    // its first listing.
    QList<Address> sorted = addresses;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Address &left, const Address &right) { return left.address < right.address; });
    return forEachJsonPart(sorted, [&](const QByteArray &part) -> Failure {
        for (const QString &endpoint : endpoints) {
            insert.bindValue(0, announcement);
            insert.bindValue(1, endpoint);
            insert.bindValue(2, part);
            if (auto refused = HistorySql::exec(insert, QStringLiteral("Cannot record the announced addresses")))
                return refused;
        }
        return std::nullopt;
    });
}

Failure recordAttempt(const QSqlDatabase &database, qint64 announcement, const AnnouncementAttempt &attempt,
                      const QHash<QString, QString> &lastmods)
{
    const HistoryTable<AnnouncementAttempt> &requests = AnnouncementColumns::requests();
    QSqlQuery request(database);
    if (auto refused = HistorySql::prepare(request, requests.insertStatement({QStringLiteral("announcement_id")})))
        return refused;
    request.bindValue(0, announcement);
    requests.bindRecord(request, attempt, 1);
    if (auto refused = HistorySql::exec(request, QStringLiteral("Cannot record an IndexNow request")))
        return refused;

    // An address's row is written here the first time an answer reaches it; a row already
    // there (written unsent, or by an earlier attempt or announcement session) counts one more
    // attempt. "WHERE true" tells SQLite's parser the SELECT ends before ON CONFLICT.
    QSqlQuery upsert(database);
    const QString answer = attempt.final
                               ? QStringLiteral(", state = excluded.state, answered_at = excluded.answered_at")
                               : QString();
    if (auto refused = HistorySql::prepare(upsert, QStringLiteral(R"(INSERT INTO indexnow_addresses
            (announcement_id, endpoint, address, lastmod, state, http_status, attempts, answered_at)
            SELECT ?, ?, value ->> 0, value ->> 1, ?, ?, 1, ? FROM json_each(CAST(? AS TEXT)) WHERE true
            ON CONFLICT (announcement_id, endpoint, address)
            DO UPDATE SET attempts = attempts + 1, http_status = excluded.http_status%1)")
                                                       .arg(answer)))
        return refused;
    JsonArrayText rows;
    // An address a request names twice is answered once.
    QSet<QByteArrayView> seen;
    const QByteArrayView lines(attempt.urlLines);
    for (qsizetype start = 0; start < lines.size();) {
        const qsizetype newline = lines.indexOf('\n', start);
        const qsizetype end = newline < 0 ? lines.size() : newline;
        const QByteArrayView line = lines.sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty() || seen.contains(line))
            continue;
        seen.insert(line);
        rows.addPair(line, QByteArrayView(lastmods.value(QString::fromUtf8(line)).toUtf8()));
    }
    upsert.bindValue(0, announcement);
    upsert.bindValue(1, attempt.endpoint);
    upsert.bindValue(2, attempt.final ? stateAfter(attempt) : QStringLiteral("unsent"));
    upsert.bindValue(3, HistoryValue::of(attempt.httpStatus));
    upsert.bindValue(4, attempt.final ? QVariant(HistoryTime::now()) : QVariant(QMetaType(QMetaType::QString)));
    upsert.bindValue(5, rows.take());
    return HistorySql::exec(upsert, QStringLiteral("Cannot record the answer for an address"));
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
            SET outcome = 'running', ended_at = NULL, process_id = ?, process_start = ?, in_last_accepted = 0
            WHERE id = ?)")))
        return refused;
    const qint64 processId = ProcessIdentity::currentId();
    update.addBindValue(processId);
    update.addBindValue(ProcessIdentity::startOf(processId));
    update.addBindValue(announcement);
    return HistorySql::exec(update, QStringLiteral("Cannot resume the announcement"));
}

} // namespace AnnouncementLedger
