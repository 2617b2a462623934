#pragma once

#include "core/base/Failure.h"
#include "core/history/AnnouncementLedger.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The addresses an IndexNow announcement still has to send, kept in indexnow_pending as a few
// JSON texts instead of one row per address and service: each address's row is then written
// once, when its answer comes, instead of written unsent first and changed by the answer. What
// no answer reached becomes 'unsent' rows when the announcement ends or is found interrupted,
// so Resume and every reader find them as before.
namespace PendingAddresses {

QString createStatement();

// Keeps the addresses, in their order, for each of the endpoints.
Failure keep(const QSqlDatabase &database, qint64 announcement, const QStringList &endpoints,
             const QList<AnnouncementLedger::Address> &addresses);

// Writes an 'unsent' row for each kept address and endpoint that has no row yet, and lets the
// kept addresses go. everyAddressAnswered: the caller knows that an answer reached every kept
// address at every endpoint, so there is nothing to look for.
Failure settle(const QSqlDatabase &database, qint64 announcement, bool everyAddressAnswered);

} // namespace PendingAddresses
