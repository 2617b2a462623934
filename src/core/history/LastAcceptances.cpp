#include "core/history/LastAcceptances.h"

#include "core/history/HistorySql.h"

#include <QList>
#include <QSqlQuery>

namespace LastAcceptances {

namespace {

// The latest acceptance of the row's endpoint and address in the rows left, found by the
// ledger's key, one announcement at a time: a row gone takes no scan of the whole ledger.
const QString Recount = QStringLiteral(R"(
    DELETE FROM indexnow_last_accepted
        WHERE endpoint = OLD.endpoint AND address = OLD.address AND answered_at = OLD.answered_at;
    INSERT INTO indexnow_last_accepted (endpoint, address, answered_at)
        SELECT OLD.endpoint, OLD.address, latest FROM (
            SELECT MAX(rows.answered_at) AS latest
            FROM indexnow_announcements announcement JOIN indexnow_addresses rows
                ON rows.announcement_id = announcement.id AND rows.endpoint = OLD.endpoint
                   AND rows.address = OLD.address
            WHERE rows.state = 'accepted'
                AND NOT EXISTS (SELECT 1 FROM indexnow_last_accepted
                                WHERE endpoint = OLD.endpoint AND address = OLD.address))
        WHERE latest IS NOT NULL;)");

const QString Note = QStringLiteral(R"(
    INSERT INTO indexnow_last_accepted (endpoint, address, answered_at)
        VALUES (NEW.endpoint, NEW.address, NEW.answered_at)
        ON CONFLICT (endpoint, address) DO UPDATE SET answered_at = excluded.answered_at
        WHERE excluded.answered_at > answered_at;)");

const QString Accepted = QStringLiteral("%1.state = 'accepted' AND %1.answered_at IS NOT NULL");
// Only an announcement the table holds already; the others are added at their end.
const QString AcceptedInTable =
    Accepted + QStringLiteral(" AND (SELECT in_last_accepted FROM indexnow_announcements WHERE id = %1.announcement_id)");

const QStringList NoteTriggers{QStringLiteral("indexnow_accepted_added"), QStringLiteral("indexnow_accepted_answered")};

} // namespace

QString createStatement()
{
    return QStringLiteral(R"(CREATE TABLE IF NOT EXISTS indexnow_last_accepted (
            endpoint TEXT NOT NULL,
            address TEXT NOT NULL,
            answered_at TEXT NOT NULL,
            PRIMARY KEY (endpoint, address)) WITHOUT ROWID)");
}

QStringList triggerStatements()
{
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON indexnow_addresses WHEN %2 BEGIN %3 END")
            .arg(NoteTriggers[0], AcceptedInTable.arg(QStringLiteral("NEW")), Note),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 "
                       "AFTER UPDATE OF state, answered_at, endpoint, address ON indexnow_addresses WHEN %2 BEGIN %3 END")
            .arg(NoteTriggers[1], AcceptedInTable.arg(QStringLiteral("NEW")), Note),
        // Rows that leave the acceptances (deleted, or changed by hand) may have been the latest.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS indexnow_accepted_changed "
                       "AFTER UPDATE OF state, answered_at, endpoint, address ON indexnow_addresses "
                       "WHEN %1 BEGIN %2 END")
            .arg(Accepted.arg(QStringLiteral("OLD")), Recount),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS indexnow_accepted_removed AFTER DELETE ON indexnow_addresses "
                       "WHEN %1 BEGIN %2 END")
            .arg(Accepted.arg(QStringLiteral("OLD")), Recount),
    };
}

Failure dropOlderTriggers(const QSqlDatabase &database)
{
    for (const QString &trigger : NoteTriggers) {
        if (auto refused = HistorySql::exec(database, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger)))
            return refused;
    }
    return std::nullopt;
}

Failure fillFromLedger(const QSqlDatabase &database)
{
    return HistorySql::exec(database, QStringLiteral(R"(INSERT OR IGNORE INTO indexnow_last_accepted
        (endpoint, address, answered_at)
        SELECT endpoint, address, MAX(answered_at) FROM indexnow_addresses
        WHERE state = 'accepted' AND answered_at IS NOT NULL GROUP BY endpoint, address)"));
}

// In the table's order, each page of it is written once however many of its rows change. Done
// again (another process found it ended first), it adds nothing; a process that dies in between
// its two statements leaves it to be done again whole.
Failure fold(const QSqlDatabase &database, qint64 announcement)
{
    QSqlQuery add(database);
    if (auto refused = HistorySql::prepare(add, QStringLiteral(R"(INSERT INTO indexnow_last_accepted
            (endpoint, address, answered_at)
            SELECT endpoint, address, answered_at FROM indexnow_addresses
            WHERE announcement_id = ? AND state = 'accepted' AND answered_at IS NOT NULL
                AND NOT (SELECT in_last_accepted FROM indexnow_announcements WHERE id = ?)
            ORDER BY endpoint, address
            ON CONFLICT (endpoint, address) DO UPDATE SET answered_at = excluded.answered_at
            WHERE excluded.answered_at > answered_at)")))
        return refused;
    add.addBindValue(announcement);
    add.addBindValue(announcement);
    const QString reason = QStringLiteral("Cannot note the addresses an announcement had accepted");
    if (auto refused = HistorySql::exec(add, reason))
        return refused;
    QSqlQuery mark(database);
    if (auto refused = HistorySql::prepare(
            mark, QStringLiteral("UPDATE indexnow_announcements SET in_last_accepted = 1 WHERE id = ?")))
        return refused;
    mark.addBindValue(announcement);
    return HistorySql::exec(mark, reason);
}

Failure foldEnded(const QSqlDatabase &database)
{
    // Looked for first: every opening of the history passes here, and a write would wait for
    // another process's.
    QSqlQuery ended(database);
    if (!ended.exec(QStringLiteral("SELECT id FROM indexnow_announcements "
                                   "WHERE NOT in_last_accepted AND outcome <> 'running'")))
        return HistorySql::failure(QStringLiteral("Cannot read the announcements"), ended);
    QList<qint64> found;
    while (ended.next())
        found.append(ended.value(0).toLongLong());
    ended.finish();
    for (const qint64 announcement : found) {
        if (auto refused = fold(database, announcement))
            return refused;
    }
    return std::nullopt;
}

QString pendingRowsQuery(const QString &endpointMarks)
{
    return QStringLiteral("SELECT address, answered_at FROM indexnow_addresses "
                          "WHERE announcement_id IN (SELECT id FROM indexnow_announcements WHERE NOT in_last_accepted) "
                          "AND endpoint IN (%1) AND state = 'accepted' AND answered_at IS NOT NULL")
        .arg(endpointMarks);
}

} // namespace LastAcceptances
