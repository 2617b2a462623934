/*
 * Runs statements through QSqlQuery and turns each refusal into a Failure that is empty on
 * success, so callers can test every step with "if (auto refused = ...)". The exec that takes SQL
 * text goes through prepare and then the other exec. A transaction belongs to its connection, so
 * beginWrite, the statements after it and commit or rollback need the same database.
 */
#include "core/history/HistorySql.h"

#include <QSqlError>

namespace HistorySql {

QString failure(const QString &what, const QSqlQuery &query)
{
    return QStringLiteral("%1: %2").arg(what, query.lastError().text());
}

QString failure(const QString &what, const QSqlDatabase &database)
{
    return QStringLiteral("%1: %2").arg(what, database.lastError().text());
}

Failure prepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        return failure(QStringLiteral("Cannot prepare \"%1\"").arg(sql.simplified()), query);
    return std::nullopt;
}

Failure exec(QSqlQuery &query, const QString &what)
{
    if (!query.exec())
        return failure(what, query);
    return std::nullopt;
}

Failure exec(const QSqlDatabase &database, const QString &sql)
{
    QSqlQuery query(database);
    if (auto refused = prepare(query, sql))
        return refused;
    return exec(query, QStringLiteral("Cannot run \"%1\"").arg(sql.simplified()));
}

Failure beginWrite(const QSqlDatabase &database, bool *busy)
{
    QSqlQuery begin(database);
    if (auto refused = prepare(begin, QStringLiteral("BEGIN IMMEDIATE")))
        return refused;
    auto refused = exec(begin, QStringLiteral("Cannot start writing to the run history"));
    // Written on success too, as false. When preparing fails, busy keeps the caller's value, so
    // callers start it at false. The mask keeps the primary code: 517 & 0xff is 5.
    if (busy) {
        // SQLITE_BUSY and SQLITE_LOCKED, with or without their extended codes.
        const int code = begin.lastError().nativeErrorCode().toInt() & 0xff;
        *busy = refused && (code == 5 || code == 6);
    }
    return refused;
}

Failure commit(const QSqlDatabase &database)
{
    return exec(database, QStringLiteral("COMMIT"));
}

void rollback(const QSqlDatabase &database)
{
    // Nothing to report: the failure that led here is the one the user needs to read.
    QSqlQuery query(database);
    query.exec(QStringLiteral("ROLLBACK"));
}

} // namespace HistorySql
