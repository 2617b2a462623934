#include "core/history/LastAcceptances.h"

#include "core/history/HistorySql.h"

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

} // namespace

QStringList statements()
{
    return {
        QStringLiteral(R"(CREATE TABLE IF NOT EXISTS indexnow_last_accepted (
            endpoint TEXT NOT NULL,
            address TEXT NOT NULL,
            answered_at TEXT NOT NULL,
            PRIMARY KEY (endpoint, address)) WITHOUT ROWID)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS indexnow_accepted_added AFTER INSERT ON indexnow_addresses "
                       "WHEN %1 BEGIN %2 END")
            .arg(Accepted.arg(QStringLiteral("NEW")), Note),
        QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS indexnow_accepted_answered "
            "AFTER UPDATE OF state, answered_at, endpoint, address ON indexnow_addresses WHEN %1 BEGIN %2 END")
            .arg(Accepted.arg(QStringLiteral("NEW")), Note),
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

Failure fillFromLedger(const QSqlDatabase &database)
{
    return HistorySql::exec(database, QStringLiteral(R"(INSERT OR IGNORE INTO indexnow_last_accepted
        (endpoint, address, answered_at)
        SELECT endpoint, address, MAX(answered_at) FROM indexnow_addresses
        WHERE state = 'accepted' AND answered_at IS NOT NULL GROUP BY endpoint, address)"));
}

} // namespace LastAcceptances
