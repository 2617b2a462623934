/*
 * Reads the announcement tables and turns rows into records, with the column list and the row
 * reader taken from the same table description so that positions agree. Addresses are read by key
 * position instead of by offset: a caller passes a page to addresses, then gives the rows to after
 * to get the next page. The export runs that same loop until a page comes back empty. A database
 * refusal is returned as a failure, apart from an empty result.
 */
#include "core/history/AnnouncementHistory.h"

#include "core/history/AnnouncementColumns.h"
#include "core/history/HistoryCsv.h"
#include "core/history/HistorySql.h"
#include "core/storage/SafeFile.h"

#include <QSqlQuery>

// The reads use the database without testing it, so it must not be null; sharing it keeps it alive
// as long as this object.
AnnouncementHistory::AnnouncementHistory(std::shared_ptr<HistoryDatabase> database)
    : m_database(std::move(database))
{
}

Result<QList<AnnouncementRecord>> AnnouncementHistory::announcements(qsizetype limit) const
{
    using Result = Result<QList<AnnouncementRecord>>;
    const auto &table = AnnouncementColumns::announcements();
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT %1 FROM %2 ORDER BY id DESC LIMIT ?").arg(table.selectList(), table.name())))
        return Result::failure(*refused);
    // SQLite takes a negative LIMIT as no limit, so -1 needs no statement of its own; 0 gives an
    // empty list.
    query.addBindValue(qint64(limit));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the announcements")))
        return Result::failure(*refused);
    QList<AnnouncementRecord> read;
    while (query.next())
        read.append(table.readRow(query));
    return read;
}

Result<std::optional<AnnouncementRecord>> AnnouncementHistory::announcement(qint64 id) const
{
    using Result = Result<std::optional<AnnouncementRecord>>;
    const auto &table = AnnouncementColumns::announcements();
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(table.selectList(), table.name())))
        return Result::failure(*refused);
    query.addBindValue(id);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read announcement %1").arg(id)))
        return Result::failure(*refused);
    if (!query.next())
        return std::optional<AnnouncementRecord>();
    return std::optional<AnnouncementRecord>(table.readRow(query));
}

Result<QList<AnnouncedAddress>> AnnouncementHistory::addresses(qint64 id, const AddressPage &page) const
{
    using Result = Result<QList<AnnouncedAddress>>;
    const auto &table = AnnouncementColumns::addresses();
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    // The filter adds no placeholder, so the four values below bind alike with or without it.
    // LIMIT counts the rows left after it, so a filtered page is still full while enough rows
    // remain.
    const QString filter = page.onlyNotAccepted ? QStringLiteral(" AND state IN ('unsent', 'refused', 'failed')")
                                                : QString();
    // The pair is compared endpoint first: after (e1, b) come (e1, c) and (e2, a), but not (e1,
    // a). The ORDER BY has to stay the same pair, or pages would skip or repeat rows.
    if (auto refused = HistorySql::prepare(query,
                                           QStringLiteral("SELECT %1 FROM %2 WHERE announcement_id = ? AND (endpoint, "
                                                          "address) > (ifnull(?, ''), ifnull(?, ''))%3 "
                                                          "ORDER BY endpoint, address LIMIT ?")
                                               .arg(table.selectList(), table.name(), filter)))
        return Result::failure(*refused);
    query.addBindValue(id);
    // An empty text is bound as NULL, which nothing is greater than: the SQL makes it ''.
    query.addBindValue(page.afterEndpoint);
    query.addBindValue(page.afterAddress);
    query.addBindValue(qint64(page.limit));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the addresses of announcement %1").arg(id)))
        return Result::failure(*refused);
    QList<AnnouncedAddress> read;
    while (query.next())
        read.append(table.readRow(query));
    return read;
}

AnnouncementHistory::AddressPage AnnouncementHistory::after(const QList<AnnouncedAddress> &read, AddressPage page)
{
    // An empty page leaves the position where it was; limit and filter carry over in either case.
    if (!read.isEmpty()) {
        page.afterEndpoint = read.constLast().endpoint;
        page.afterAddress = read.constLast().address;
    }
    return page;
}

Failure AnnouncementHistory::exportAddresses(qint64 id, const QString &path) const
{
    const auto &table = AnnouncementColumns::addresses();
    // A page at a time straight into the file, as a run's targets are.
    return SafeFile::write(path, [&](QIODevice &file) -> Failure {
        // Written before the first read, so an announcement without addresses, or an unknown id,
        // gives a file with the header alone.
        if (auto refused = SafeFile::writeAll(file, HistoryCsv::header(table)))
            return refused;
        AddressPage page;
        // Bounds the rows held in memory at once: 25,000 addresses are read as 10,000, 10,000 and
        // 5,000, and a fourth, empty page ends the loop. onlyNotAccepted stays false, so skipped
        // and accepted rows are exported too.
        page.limit = 10000;
        for (;;) {
            const auto read = addresses(id, page);
            if (!read)
                return read.error();
            if (read->isEmpty())
                return std::nullopt;
            if (auto refused = SafeFile::writeAll(file, HistoryCsv::rows(table, *read)))
                return refused;
            // Without this step the loop would write the first page again and again.
            page = after(*read, page);
        }
    });
}
