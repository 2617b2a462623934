/*
 * Keeps the saved versions of the engine database and a stamp of what lot.vl last held, both
 * through the shared history connection. The lookups go through select, which returns the newest
 * row first, and firstOf narrows its list to one row. SQL errors come back as failures, while a
 * missing row is a success without a value. retain and setLiveStamp run several statements that
 * build on each other, so they need the caller's transaction to take effect as a whole.
 */
#include "core/history/VersionTable.h"

#include "core/history/DatabaseVersionColumns.h"
#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"

#include <QSqlQuery>
#include <QVariantList>

namespace {

// Keeps "could not read" apart from "no such row": a failure is passed on with its error, and an
// empty list becomes an empty optional.
Result<std::optional<DatabaseVersion>> firstOf(const Result<QList<DatabaseVersion>> &found)
{
    if (!found)
        return Result<std::optional<DatabaseVersion>>::failure(found.error());
    if (found.value().isEmpty())
        return std::optional<DatabaseVersion>();
    return std::optional(found.value().first());
}

} // namespace

VersionTable::VersionTable(std::shared_ptr<HistoryDatabase> database)
    : m_database(std::move(database))
{
}

// The condition becomes part of the SQL text, so it may hold only fixed SQL with a ? for each
// value; the values are bound afterwards in the same order. The default limit of -1 means no limit
// to SQLite. Ids stand for age here: the highest id is the newest version.
Result<QList<DatabaseVersion>> VersionTable::select(const QString &condition, const QVariantList &values,
                                                    const QString &what, int limit) const
{
    using Result = Result<QList<DatabaseVersion>>;
    QSqlQuery query(m_database->connection());
    // The rows are read once from first to last, so the query need not keep those already passed.
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT %1 FROM database_versions %2 ORDER BY id DESC LIMIT %3")
                       .arg(DatabaseVersionColumns::table().selectList(), condition)
                       .arg(limit)))
        return Result::failure(*refused);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (auto refused = HistorySql::exec(query, what))
        return Result::failure(*refused);
    QList<DatabaseVersion> versions;
    while (query.next())
        versions.append(DatabaseVersionColumns::table().readRow(query));
    return versions;
}

Result<QList<DatabaseVersion>> VersionTable::all() const
{
    return select({}, {}, QStringLiteral("Cannot read the engine database versions"));
}

Result<std::optional<DatabaseVersion>> VersionTable::byId(qint64 id) const
{
    return firstOf(select(QStringLiteral("WHERE id = ?"), {id}, QStringLiteral("Cannot read a database version"), 1));
}

Result<std::optional<DatabaseVersion>> VersionTable::newest() const
{
    return firstOf(select({}, {}, QStringLiteral("Cannot read the newest database version"), 1));
}

// Several rows may hold the same digest, since a restored version shares its file with the one it
// came from; the row with the highest id is returned.
Result<std::optional<DatabaseVersion>> VersionTable::newestWithSha256(const QString &sha256) const
{
    return firstOf(
        select(QStringLiteral("WHERE sha256 = ?"), {sha256}, QStringLiteral("Cannot look up a database version"), 1));
}

// For the prefix "ab" the range runs from "ab" up to, but not including, "abg": "abff" lies inside
// it and "ac" outside. An upper-case prefix would miss the stored digests.
Result<QList<DatabaseVersion>> VersionTable::withSha256Prefix(const QString &prefix) const
{
    // A range rather than LIKE, which the index cannot serve without case_sensitive_like.
    // Every digest is lower-case hexadecimal, so "g" sorts after any continuation of prefix.
    return select(QStringLiteral("WHERE sha256 >= ? AND sha256 < ?"), {prefix, prefix + QLatin1Char('g')},
                  QStringLiteral("Cannot look up a database version"));
}

Result<qint64> VersionTable::insert(const DatabaseVersion &version)
{
    const HistoryTable<DatabaseVersion> &versions = DatabaseVersionColumns::table();
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(query, versions.insertStatement()))
        return Result<qint64>::failure(*refused);
    versions.bindRecord(query, version);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot record the database version")))
        return Result<qint64>::failure(*refused);
    return query.lastInsertId().toLongLong();
}

Result<QSet<QString>> VersionTable::allSha256() const
{
    using Result = Result<QSet<QString>>;
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(query, QStringLiteral("SELECT DISTINCT sha256 FROM database_versions")))
        return Result::failure(*refused);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the engine database versions")))
        return Result::failure(*refused);
    QSet<QString> digests;
    while (query.next())
        digests.insert(query.value(0).toString());
    return digests;
}

// Works in three steps: collect the digests of the rows about to go, delete those rows, then ask
// which digests have no row left. With keep 2 and rows 1:A, 2:B, 3:A, 4:C, rows 1 and 2 go; A is
// still held by row 3, so only B is returned. A negative keep is no limit to SQLite and removes
// nothing.
Result<QStringList> VersionTable::retain(int keep, QStringList spared)
{
    using Result = Result<QStringList>;
    // A NULL in the list would make NOT IN unknown for every row.
    spared.removeAll(QString());
    // One placeholder per digest, so two spared digests give "?, ?". With none the list is empty,
    // which SQLite accepts: NOT IN () is true for every row.
    const QString sparedValues = QStringList(spared.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    const QSqlDatabase database = m_database->connection();
    QSqlQuery doomed(database);
    doomed.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(doomed, QStringLiteral("SELECT DISTINCT sha256 FROM database_versions "
                                                                  "WHERE id NOT IN (SELECT id FROM database_versions "
                                                                  "ORDER BY id DESC LIMIT ?) AND sha256 NOT IN (%1)")
                                                       .arg(sparedValues)))
        return Result::failure(*refused);
    // The LIMIT placeholder comes before the spared list in the statement, so keep must be bound
    // first.
    doomed.addBindValue(keep);
    for (const QString &sha256 : std::as_const(spared))
        doomed.addBindValue(sha256);
    if (auto refused = HistorySql::exec(doomed, QStringLiteral("Cannot find the versions beyond the newest")))
        return Result::failure(*refused);
    QStringList candidates;
    while (doomed.next())
        candidates.append(doomed.value(0).toString());
    // Ends the read before the DELETE changes the same table.
    doomed.finish();
    if (candidates.isEmpty())
        return candidates;

    // Must keep the same condition and bindings as the SELECT above. If the two differed, a digest
    // could lose its last row without being among the candidates, and its file would never be
    // reported as unused.
    QSqlQuery remove(database);
    if (auto refused = HistorySql::prepare(remove, QStringLiteral("DELETE FROM database_versions WHERE id NOT IN "
                                                                  "(SELECT id FROM database_versions ORDER BY id "
                                                                  "DESC LIMIT ?) AND sha256 NOT IN (%1)")
                                                       .arg(sparedValues)))
        return Result::failure(*refused);
    remove.addBindValue(keep);
    for (const QString &sha256 : std::as_const(spared))
        remove.addBindValue(sha256);
    if (auto refused = HistorySql::exec(remove, QStringLiteral("Cannot remove the oldest database versions")))
        return Result::failure(*refused);

    // A restore shares its file with the version it came from, which may outlive it.
    QStringList unused;
    // The lookup uses the connection that made the deletion, so it already sees the rows gone
    // although nothing is committed yet.
    for (const QString &sha256 : candidates) {
        const auto still = newestWithSha256(sha256);
        if (!still)
            return Result::failure(still.error());
        if (!still.value())
            unused.append(sha256);
    }
    return unused;
}

// An empty optional means that no stamp has been recorded yet, which setLiveStamp treats like a
// change of content.
Result<std::optional<VersionTable::LiveStamp>> VersionTable::liveStamp() const
{
    using Result = Result<std::optional<LiveStamp>>;
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(query,
                                           QStringLiteral("SELECT sha256, size, modified_ns FROM database_live")))
        return Result::failure(*refused);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read what lot.vl held")))
        return Result::failure(*refused);
    if (!query.next())
        return std::optional<LiveStamp>();
    return std::optional(
        LiveStamp{query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toLongLong()});
}

// The old stamp has to be read before the new one replaces it, since only the comparison shows
// whether the content changed. When the digest is the same and just size or modification time
// differ, became_live_at stays as it is and only the stamp is rewritten.
Failure VersionTable::setLiveStamp(const LiveStamp &stamp)
{
    const auto before = liveStamp();
    if (!before)
        return before.error();
    // Other bytes than lot.vl held before: the newest version with them has just become live.
    // One saved for them just now (nothing recorded yet) became live when it was saved.
    if (!before.value() || before.value()->sha256 != stamp.sha256) {
        // A version saved at 10:00 with no time yet gets 10:00, even if this runs at 12:00; if its
        // bytes return to lot.vl at 15:00 after others were live, it gets 15:00. When no version
        // holds the digest, MAX(id) is NULL, no row matches, and the stamp is still recorded
        // below.
        QSqlQuery becameLive(m_database->connection());
        if (auto refused = HistorySql::prepare(
                becameLive, QStringLiteral("UPDATE database_versions SET became_live_at = "
                                           "CASE WHEN became_live_at IS NULL THEN saved_at ELSE ? END WHERE id = "
                                           "(SELECT MAX(id) FROM database_versions WHERE sha256 = ?)")))
            return refused;
        becameLive.addBindValue(HistoryTime::text(QDateTime::currentDateTimeUtc()));
        becameLive.addBindValue(stamp.sha256);
        if (auto refused = HistorySql::exec(becameLive, QStringLiteral("Cannot record when the version became live")))
            return refused;
    }
    // The id is always 1, so a new stamp takes the place of the old one, and liveStamp can read
    // the table without a condition.
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(
            query,
            QStringLiteral("INSERT OR REPLACE INTO database_live (id, sha256, size, modified_ns) VALUES (1, ?, ?, ?)")))
        return refused;
    query.addBindValue(stamp.sha256);
    query.addBindValue(stamp.size);
    query.addBindValue(stamp.modifiedNs);
    return HistorySql::exec(query, QStringLiteral("Cannot record what lot.vl holds"));
}
