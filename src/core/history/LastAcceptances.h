#pragma once

#include "core/base/Failure.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// indexnow_last_accepted: for each endpoint and address, when an endpoint last accepted it, so
// that "only new and changed pages" reads one row per address instead of every announcement's.
// It holds the acceptances of every announcement marked in_last_accepted. One being written by
// the program is not: its half a million rows would each move a row of this table, somewhere in
// the whole file, while the announcement waits; they are added in one pass in the table's order
// once it has ended, and until then readers take them from the announcement's own rows. Rows
// anyone else writes, changes or deletes keep the table right through triggers.
namespace LastAcceptances {

QString createStatement();
// The triggers, each made only when missing.
QStringList triggerStatements();
// Drops the triggers of a file from before in_last_accepted, which noted every row at once, so
// that triggerStatements makes them anew.
Failure dropOlderTriggers(const QSqlDatabase &database);
// Fills the table from the rows a file of an earlier version holds.
Failure fillFromLedger(const QSqlDatabase &database);

// Adds an ended announcement's acceptances and marks it in.
Failure fold(const QSqlDatabase &database, qint64 announcement);
// The same for every ended announcement whose process died before it could.
Failure foldEnded(const QSqlDatabase &database);
// What a reader adds to the table: the accepted rows of the announcements not in it yet, for
// the endpoints bound as the statement's marks (e.g. "?, ?").
QString pendingRowsQuery(const QString &endpointMarks);

} // namespace LastAcceptances
