/*
 * Keeps the addresses an announcement has yet to send as JSON arrays in indexnow_pending, one row
 * for each part of the list. keep stores them, leaveUnsent spreads them out into
 * indexnow_addresses, and discard deletes them, so discard has to come last. discardEnded clears
 * what remains for announcements no longer running. The functions begin no transaction of their
 * own here; a caller whose steps must hold together opens one around them.
 */
#include "core/history/PendingAddresses.h"

#include "core/history/HistorySql.h"
#include "core/history/JsonArrayText.h"

#include <QSqlQuery>

namespace PendingAddresses {

namespace {

// Binds a single value, so the statement passed in must have exactly one parameter, the
// announcement's id.
Failure run(const QSqlDatabase &database, const QString &sql, qint64 announcement)
{
    QSqlQuery query(database);
    if (auto refused = HistorySql::prepare(query, sql))
        return refused;
    query.addBindValue(announcement);
    return HistorySql::exec(query, QStringLiteral("Cannot settle the unsent addresses of an announcement"));
}

} // namespace

QString createStatement()
{
    // The cascade takes the parts along with their announcement, but SQLite applies it only on
    // connections that have foreign keys turned on.
    return QStringLiteral(R"(CREATE TABLE IF NOT EXISTS indexnow_pending (
        announcement_id INTEGER NOT NULL REFERENCES indexnow_announcements(id) ON DELETE CASCADE,
        part INTEGER NOT NULL,
        endpoints TEXT NOT NULL,
        addresses TEXT NOT NULL,
        PRIMARY KEY (announcement_id, part)))");
}

Failure keep(const QSqlDatabase &database, qint64 announcement, const QStringList &endpoints,
             const QList<AnnouncementLedger::Address> &addresses)
{
    QSqlQuery insert(database);
    // The addresses are bound as a QByteArray, which Qt's driver stores as a blob; the CAST turns
    // them into text for json_each to read.
    if (auto refused = HistorySql::prepare(insert, QStringLiteral("INSERT INTO indexnow_pending "
                                                                  "(announcement_id, part, endpoints, addresses) "
                                                                  "VALUES (?, ?, ?, CAST(? AS TEXT))")))
        return refused;
    JsonArrayText services;
    for (const QString &endpoint : endpoints)
        services.addText(endpoint);
    // The same endpoint list goes into every part's row, so that each row can be expanded without
    // the others.
    const QString servicesText = QString::fromUtf8(services.take());
    qsizetype part = 0;
    // Binding by position lets one prepared insert serve all parts. Parts count up from 0 in the
    // order handed over, which leaveUnsent sorts by to keep the first listing first.
    return AnnouncementLedger::forEachJsonPart(addresses, [&](const QByteArray &listed) {
        insert.bindValue(0, announcement);
        insert.bindValue(1, part++);
        insert.bindValue(2, servicesText);
        insert.bindValue(3, listed);
        return HistorySql::exec(insert, QStringLiteral("Cannot record the addresses to announce"));
    });
}

// The join pairs each endpoint with each address of a part: 2 endpoints and 3 addresses give 6
// rows. Item 0 of a listed pair is the address and item 1 its lastmod, where a JSON null becomes
// an SQL NULL. Pairs the ledger already holds are passed over, so an answered address keeps its
// state.
Failure leaveUnsent(const QSqlDatabase &database, qint64 announcement)
{
    // An address listed twice keeps its first listing's lastmod, as when it was answered.
    return run(database, QStringLiteral(R"(INSERT OR IGNORE INTO indexnow_addresses
            (announcement_id, endpoint, address, lastmod, state)
            SELECT pending.announcement_id, service.value, listed.value ->> 0, listed.value ->> 1, 'unsent'
            FROM indexnow_pending pending, json_each(pending.endpoints) service, json_each(pending.addresses) listed
            WHERE pending.announcement_id = ? ORDER BY pending.part, listed.id)"),
               announcement);
}

Failure discard(const QSqlDatabase &database, qint64 announcement)
{
    return run(database, QStringLiteral("DELETE FROM indexnow_pending WHERE announcement_id = ?"), announcement);
}

Failure discardEnded(const QSqlDatabase &database)
{
    // One fragment serves both the look and the delete, so the two cannot disagree about which
    // rows are meant.
    const QString ofEnded = QStringLiteral(
        "FROM indexnow_pending WHERE announcement_id IN "
        "(SELECT id FROM indexnow_announcements WHERE outcome <> 'running')");
    // Looked for first: every opening of the history passes here, and a write would wait for
    // another process's.
    QSqlQuery left(database);
    if (!left.exec(QStringLiteral("SELECT EXISTS (SELECT 1 %1)").arg(ofEnded)) || !left.next())
        return HistorySql::failure(QStringLiteral("Cannot read the addresses kept for announcements"), left);
    const bool anyLeft = left.value(0).toBool();
    // Closes the read before the delete runs on the same connection.
    left.finish();
    if (!anyLeft)
        return std::nullopt;
    return HistorySql::exec(database, QStringLiteral("DELETE %1").arg(ofEnded));
}

} // namespace PendingAddresses
