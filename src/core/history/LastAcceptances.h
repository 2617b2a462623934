#pragma once

#include "core/base/Failure.h"

#include <QSqlDatabase>
#include <QStringList>

// indexnow_last_accepted: for each endpoint and address, when an endpoint last accepted it, so
// that "only new and changed pages" reads one row per address instead of every announcement's.
// Triggers on indexnow_addresses keep it, whoever writes the ledger; it is never written
// otherwise, so it always says what the ledger's rows say.
namespace LastAcceptances {

// The table and its triggers, each made only when missing.
QStringList statements();
// Fills the table from the rows a file of an earlier version holds.
Failure fillFromLedger(const QSqlDatabase &database);

} // namespace LastAcceptances
