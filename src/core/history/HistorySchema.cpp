#include "core/history/HistorySchema.h"

#include "core/base/Result.h"
#include "core/history/AnnouncementColumns.h"
#include "core/history/DatabaseVersionColumns.h"
#include "core/history/HistorySql.h"
#include "core/history/LastAcceptances.h"
#include "core/history/PendingAddresses.h"
#include "core/history/RunColumns.h"
#include "core/history/TargetColumns.h"
#include "core/history/TargetVerdict.h"

#include <QSqlQuery>
#include <QStringList>

namespace HistorySchema {

namespace {

QStringList statements()
{
    const QStringList tables = {
        RunColumns::table().createStatement(),
        TargetColumns::table().createStatement(),
        // Added in version 2: every lot.vl the program wrote or found, kept under databases/.
        DatabaseVersionColumns::table().createStatement(),
        // Naming a version by its digest, and finding whether bytes are known already.
        QStringLiteral("CREATE INDEX IF NOT EXISTS database_versions_by_sha256 ON database_versions(sha256)"),
        // Retention removes rows that a later version names as its parent.
        QStringLiteral("CREATE INDEX IF NOT EXISTS database_versions_by_parent ON database_versions(parent)"),
        // What lot.vl held when the program last looked, so that opening the versions does not
        // read and hash a file of tens of megabytes when its size and time are unchanged.
        QStringLiteral(R"(CREATE TABLE IF NOT EXISTS database_live (
            id INTEGER PRIMARY KEY CHECK (id = 1),
            sha256 TEXT NOT NULL,
            size INTEGER NOT NULL,
            modified_ns INTEGER NOT NULL))"),
        // Deleting a run would otherwise scan every run for children to detach.
        QStringLiteral("CREATE INDEX IF NOT EXISTS runs_by_parent ON runs(parent_run)"),
        // Only the targets worth a second look: "show not accepted" and "Resubmit Not
        // Accepted" page through a million-target run without reading the accepted ones.
        QStringLiteral("CREATE INDEX IF NOT EXISTS targets_not_accepted ON targets(run_id, position) WHERE %1")
            .arg(TargetVerdicts::notAcceptedIndexCondition()),
        // Finding the runs to check for a dead process at every opening.
        QStringLiteral("CREATE INDEX IF NOT EXISTS runs_running ON runs(id) WHERE outcome = 'running'"),
        // Added in version 4: the IndexNow ledger, what was announced where and how each
        // service answered.
        AnnouncementColumns::announcements().createStatement(),
        AnnouncementColumns::requests().createStatement(),
        AnnouncementColumns::addresses().createStatement(),
        QStringLiteral("CREATE INDEX IF NOT EXISTS indexnow_requests_by_announcement "
                       "ON indexnow_requests(announcement_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS indexnow_running ON indexnow_announcements(id) "
                       "WHERE outcome = 'running'"),
    };
    // Added in version 5, and version 6's addresses still to send. The last acceptances'
    // triggers come after the upgrades, which give them the columns they read.
    return tables + QStringList{LastAcceptances::createStatement(), PendingAddresses::createStatement()};
}

// Whether a table that older files have already holds a column.
std::optional<bool> hasColumn(const QSqlDatabase &database, const QString &table, const QString &column,
                              QString &reason)
{
    QSqlQuery columns(database);
    if (!columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        reason = HistorySql::failure(QStringLiteral("Cannot read the columns of %1").arg(table), columns);
        return std::nullopt;
    }
    while (columns.next()) {
        if (columns.value(1).toString() == column)
            return true;
    }
    return false;
}

// Adds a column a file of an earlier version lacks, as the table declares it; whether it was
// added, or why it could not be.
template<typename Record>
Result<bool> addIfMissing(const QSqlDatabase &database, const HistoryTable<Record> &table, const QString &column)
{
    QString reason;
    const auto present = hasColumn(database, table.name(), column, reason);
    if (!present)
        return Result<bool>::failure(reason);
    if (*present)
        return false;
    if (auto refused = HistorySql::exec(
            database,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table.name(), column, table.declarationOf(column))))
        return Result<bool>::failure(*refused);
    return true;
}

// Version 3 records when each version last became live, so that a download which brings an
// older list back shows. A file of an earlier version gains the column in place; until then
// each version's time is the one it was saved at, when lot.vl came to hold it first.
Failure addBecameLiveAt(const QSqlDatabase &database)
{
    const auto added = addIfMissing(database, DatabaseVersionColumns::table(), QStringLiteral("became_live_at"));
    if (!added)
        return added.error();
    if (!added.value())
        return std::nullopt;
    return HistorySql::exec(database, QStringLiteral("UPDATE database_versions SET became_live_at = saved_at"));
}

// Targets a run tried whose rows the history could not take: Resume must not take them for
// targets never tried.
Failure addUnrecordedTargetsColumn(const QSqlDatabase &database)
{
    const auto added = addIfMissing(database, RunColumns::table(), QStringLiteral("unrecorded_targets"));
    return added ? Failure() : Failure(added.error());
}

// Version 4 keeps the pages a run skipped because they accepted the same site shortly before,
// with the time they did.
Failure addAcceptedEarlierAtColumn(const QSqlDatabase &database)
{
    const auto added = addIfMissing(database, TargetColumns::table(), QStringLiteral("accepted_earlier_at"));
    return added ? Failure() : Failure(added.error());
}

// Version 5 keeps the last acceptance of each address apart, in place of two indexes on every
// address row: each answer updated those at places spread over the whole file, and "only new and
// changed pages" read every announcement's rows. Resume reads its announcement's unsent rows by
// the table's own key.
Failure keepLastAcceptancesApart(const QSqlDatabase &database)
{
    if (auto refused = LastAcceptances::fillFromLedger(database))
        return refused;
    for (const char *index : {"indexnow_accepted", "indexnow_unsent"}) {
        if (auto refused = HistorySql::exec(database,
                                            QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index))))
            return refused;
    }
    return std::nullopt;
}

// Version 5 also keeps update-service pings and WebSub publishes in the same ledger as IndexNow:
// each announcement says its channel, each request what the service said. Every announcement
// of an earlier file went to IndexNow.
Failure addChannelColumns(const QSqlDatabase &database)
{
    const auto channel = addIfMissing(database, AnnouncementColumns::announcements(), QStringLiteral("channel"));
    if (!channel)
        return channel.error();
    const auto message = addIfMissing(database, AnnouncementColumns::requests(), QStringLiteral("message"));
    return message ? Failure() : Failure(message.error());
}

// Version 7 adds an announcement's acceptances to the last acceptances once it has ended, in
// one pass, instead of with each row as it is written. Every announcement of an earlier file is
// in them already.
Failure foldAcceptancesAtTheEnd(const QSqlDatabase &database)
{
    const auto added = addIfMissing(database, AnnouncementColumns::announcements(), QStringLiteral("in_last_accepted"));
    if (!added)
        return added.error();
    return LastAcceptances::dropOlderTriggers(database);
}

} // namespace

Failure ensure(const QSqlDatabase &database)
{
    if (auto refused = HistorySql::beginWrite(database))
        return refused;
    auto failed = [&database](QString reason) {
        HistorySql::rollback(database);
        return Failure(std::move(reason));
    };
    QSqlQuery version(database);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        return failed(HistorySql::failure(QStringLiteral("Cannot read the history's version"), version));
    const int found = version.value(0).toInt();
    version.finish();
    for (const QString &statement : statements()) {
        if (auto refused = HistorySql::exec(database, statement))
            return failed(*refused);
    }
    if (found < 3) {
        if (auto refused = addBecameLiveAt(database))
            return failed(*refused);
        if (auto refused = addUnrecordedTargetsColumn(database))
            return failed(*refused);
    }
    if (found < 4) {
        if (auto refused = addAcceptedEarlierAtColumn(database))
            return failed(*refused);
    }
    if (found < 5) {
        if (auto refused = addChannelColumns(database))
            return failed(*refused);
        if (auto refused = keepLastAcceptancesApart(database))
            return failed(*refused);
    }
    if (found < 7) {
        if (auto refused = foldAcceptancesAtTheEnd(database))
            return failed(*refused);
    }
    for (const QString &statement : LastAcceptances::triggerStatements()) {
        if (auto refused = HistorySql::exec(database, statement))
            return failed(*refused);
    }
    // A file from a newer Velocast keeps its number; its added columns do not disturb us.
    if (found < Version) {
        if (auto refused = HistorySql::exec(database, QStringLiteral("PRAGMA user_version = %1").arg(Version)))
            return failed(*refused);
    }
    return HistorySql::commit(database);
}

} // namespace HistorySchema
