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
// so Resume and every reader find them as before. The kept texts go only after that end is
// written: dropping half a million addresses' pages is a write of its own, which nobody waiting
// for the announcement's summary needs.
namespace PendingAddresses {

QString createStatement();

// Keeps the addresses, in their order, for each of the endpoints.
Failure keep(const QSqlDatabase &database, qint64 announcement, const QStringList &endpoints,
             const QList<AnnouncementLedger::Address> &addresses);

// Writes an 'unsent' row for each kept address and endpoint that has no row yet.
Failure leaveUnsent(const QSqlDatabase &database, qint64 announcement);

// Lets the kept addresses of an announcement go, once its end is written.
Failure discard(const QSqlDatabase &database, qint64 announcement);

// Lets go of what announcements that have ended still keep: their process ended between
// writing the end and discarding.
Failure discardEnded(const QSqlDatabase &database);

} // namespace PendingAddresses
