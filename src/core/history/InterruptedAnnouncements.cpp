/*
 * Settles what dead processes left behind in the announcement tables, in two stages. Announcements
 * that already ended are tidied first, through PendingAddresses and LastAcceptances. Then the rows
 * still 'running' are read, their processes looked up, and the dead ones marked and settled
 * together in one write transaction. The first refusal ends the work and is returned; nullopt
 * means that everything went through or that nothing was left to do.
 */
#include "core/history/InterruptedAnnouncements.h"

#include "core/history/HistorySql.h"
#include "core/history/LastAcceptances.h"
#include "core/history/PendingAddresses.h"
#include "core/history/ProcessIdentity.h"

#include <QList>
#include <QSqlQuery>

namespace InterruptedAnnouncements {

Failure finish(const QSqlDatabase &database)
{
    if (auto refused = PendingAddresses::discardEnded(database))
        return refused;
    if (auto refused = LastAcceptances::foldEnded(database))
        return refused;
    QSqlQuery running(database);
    if (auto refused = HistorySql::prepare(running, QStringLiteral("SELECT id, process_id, process_start FROM "
                                                                   "indexnow_announcements WHERE outcome = 'running'")))
        return refused;
    if (auto refused = HistorySql::exec(running, QStringLiteral("Cannot read the running announcements")))
        return refused;
    // Ids are gathered before any marking, so the read is over when the transaction begins, and
    // without a dead announcement this stage asks for no write lock.
    QList<qint64> dead;
    while (running.next()) {
        if (!ProcessIdentity::isAlive(running.value(1).toLongLong(), running.value(2).toString()))
            dead.append(running.value(0).toLongLong());
    }
    running.finish();
    if (dead.isEmpty())
        return std::nullopt;

    // One transaction covers all the dead announcements: a refusal at the third rolls back the
    // first two as well, and they stay 'running' for the next opening.
    if (auto refused = HistorySql::beginWrite(database))
        return refused;
    QSqlQuery mark(database);
    // "AND outcome = 'running'": another opener may have marked it in the meantime.
    if (auto refused = HistorySql::prepare(mark, QStringLiteral(R"(UPDATE indexnow_announcements
            SET outcome = 'interrupted',
                ended_at = COALESCE((SELECT MAX(started_at) FROM indexnow_requests
                                     WHERE announcement_id = indexnow_announcements.id), started_at)
            WHERE id = ? AND outcome = 'running')"))) {
        HistorySql::rollback(database);
        return refused;
    }
    for (const qint64 id : dead) {
        mark.addBindValue(id);
        if (auto refused = HistorySql::exec(mark,
                                            QStringLiteral("Cannot mark announcement %1 as interrupted").arg(id))) {
            HistorySql::rollback(database);
            return refused;
        }
        // What it had still to send is left unsent, for Resume.
        for (const auto &step : {PendingAddresses::leaveUnsent, PendingAddresses::discard, LastAcceptances::fold}) {
            // leaveUnsent copies out of the kept rows that discard deletes, so these two cannot
            // change places. If another opener settled the announcement first, the kept rows are
            // gone and in_last_accepted is set, and the steps add nothing.
            if (auto refused = step(database, id)) {
                HistorySql::rollback(database);
                return refused;
            }
        }
    }
    return HistorySql::commit(database);
}

} // namespace InterruptedAnnouncements
