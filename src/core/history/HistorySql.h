#pragma once

#include "core/base/Failure.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The few steps every access to the run history takes, each turning a failure into a reason
// that names what was being done and carries SQLite's own text.
namespace HistorySql {

// The reason for a failed statement or connection.
QString failure(const QString &what, const QSqlQuery &query);
QString failure(const QString &what, const QSqlDatabase &database);

// Prepares sql on query (made on database); the reason when SQLite refuses it.
Failure prepare(QSqlQuery &query, const QString &sql);
// Executes a prepared statement; the reason when it fails.
Failure exec(QSqlQuery &query, const QString &what);
// Prepares and executes a statement without values.
Failure exec(const QSqlDatabase &database, const QString &sql);

// A write transaction that takes the write lock at once: a deferred one that reads first
// may fail with "database is locked" at its first write without waiting out the busy
// time-out, when another process wrote in between.
// busy, when given, tells whether it failed because another connection kept the write lock
// past the busy time-out: the same write may well succeed a moment later.
Failure beginWrite(const QSqlDatabase &database, bool *busy = nullptr);
Failure commit(const QSqlDatabase &database);
void rollback(const QSqlDatabase &database);

} // namespace HistorySql
