#pragma once

#include "core/base/Result.h"
#include "core/history/AnnouncementQueries.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// A key a service took before and refuses now (403 or 422 since its last acceptance): the one
// thing about IndexNow that goes wrong silently, said the same way by the command line and the
// IndexNow window.
namespace KeyHealth {

// "the key stopped working on HOST since TIME (ENDPOINT)", one per host and service whose key
// stopped working, in the ledger's order.
QStringList warnings(const QList<AnnouncementQueries::HostAnswer> &answers);
// The same read from the history at historyPath; the reason when it cannot be read.
Result<QStringList> warnings(const QString &historyPath);
// TIME as the warnings write it: UTC, to the second.
QString timeText(const QDateTime &time);

} // namespace KeyHealth
