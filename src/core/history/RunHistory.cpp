/*
 * Answers questions about recorded runs, with one SELECT for each, and deletes a run in a single
 * transaction. Each read prepares its statement, binds values in the order of the placeholders,
 * runs it and collects the rows. A refusal on the way comes back as a failure, so an empty answer
 * means that nothing matched. Whole rows take their column list and their conversion from the same
 * table description, which keeps the two in step. The object holds no state but its share of the
 * database, so the calls need no order among themselves.
 */
#include "core/history/RunHistory.h"

#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"
#include "core/history/RunColumns.h"
#include "core/history/TargetColumns.h"
#include "core/history/TargetVerdict.h"

#include <QSqlQuery>

// Shares ownership, so the database lives at least as long as this object.
RunHistory::RunHistory(std::shared_ptr<HistoryDatabase> database)
    : m_database(std::move(database))
{
}

// Newest means the highest id, not the latest started_at, so a clock set back between two runs
// does not change their order.
Result<QList<RunRecord>> RunHistory::runs(qsizetype limit) const
{
    QSqlQuery query(m_database->connection());
    // Has to be set before the query runs. Qt then need not keep rows already passed, which
    // matters for long results; the price is that the loop can only step forward.
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(
            query,
            QStringLiteral("SELECT %1 FROM runs ORDER BY id DESC LIMIT ?").arg(RunColumns::table().selectList())))
        return Result<QList<RunRecord>>::failure(*refused);
    // A negative limit goes to SQL as it is: SQLite reads it as no limit, which is how the default
    // of -1 brings every run.
    query.addBindValue(qint64(limit));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the runs")))
        return Result<QList<RunRecord>>::failure(*refused);
    QList<RunRecord> runs;
    while (query.next())
        runs.append(RunColumns::table().readRow(query));
    return runs;
}

// Has three answers to tell apart: a failure when the read is refused, an empty optional when no
// run has this id, and the record otherwise.
Result<std::optional<RunRecord>> RunHistory::run(qint64 runId) const
{
    using Result = Result<std::optional<RunRecord>>;
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(RunColumns::table().selectList())))
        return Result::failure(*refused);
    query.addBindValue(runId);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read run %1").arg(runId)))
        return Result::failure(*refused);
    if (!query.next())
        return std::optional<RunRecord>();
    return std::optional<RunRecord>(RunColumns::table().readRow(query));
}

// Reads one page by position, not by row offset. If a page ends at position 200, the caller asks
// next with afterPosition 200 and gets 201 onwards. With onlyNotAccepted the limit counts only
// matching rows, so 200 rows may span far more than 200 positions.
Result<QList<TargetRecord>> RunHistory::targets(qint64 runId, const TargetPage &page) const
{
    using Result = Result<QList<TargetRecord>>;
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    // Brings its own AND, so that the statement is also whole when the filter is empty. The
    // condition may hold no placeholder of its own, or the three values bound below would land in
    // the wrong places.
    const QString filter = page.onlyNotAccepted ? QStringLiteral(" AND ") + TargetVerdicts::notAcceptedCondition()
                                                : QString();
    if (auto refused = HistorySql::prepare(
            query,
            QStringLiteral("SELECT %1 FROM targets WHERE run_id = ? AND position > ?%2 ORDER BY position LIMIT ?")
                .arg(TargetColumns::table().selectList(), filter)))
        return Result::failure(*refused);
    query.addBindValue(runId);
    query.addBindValue(page.afterPosition);
    query.addBindValue(qint64(page.limit));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the targets of run %1").arg(runId)))
        return Result::failure(*refused);
    QList<TargetRecord> targets;
    while (query.next())
        targets.append(TargetColumns::table().readRow(query));
    return targets;
}

// Returns the whole list at once, not in pages. An address with several such rows appears once for
// each, and a target whose row was never written is missing.
Result<QStringList> RunHistory::notAcceptedAddresses(qint64 runId) const
{
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT address FROM targets WHERE run_id = ? AND %1 ORDER BY position")
                       .arg(TargetVerdicts::notAcceptedCondition())))
        return Result<QStringList>::failure(*refused);
    query.addBindValue(runId);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the targets of run %1").arg(runId)))
        return Result<QStringList>::failure(*refused);
    QStringList addresses;
    while (query.next())
        addresses.append(query.value(0).toString());
    return addresses;
}

// Counts any row, whatever its verdict. With rows at 1, 2 and 5 it gives 5, although 3 and 4 have
// none; positionsTried is the call that shows such gaps.
Result<qint64> RunHistory::lastPositionTried(qint64 runId) const
{
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT COALESCE(MAX(position), 0) FROM targets WHERE run_id = ?")))
        return Result<qint64>::failure(*refused);
    query.addBindValue(runId);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the targets of run %1").arg(runId)))
        return Result<qint64>::failure(*refused);
    // MAX without GROUP BY yields a row even when no target matches, and COALESCE makes its NULL a
    // 0. An unknown run therefore also gives 0, not a failure.
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Gives what lastPositionTried cannot: for rows at 1, 2 and 5 the list itself shows that 3 and 4
// are still open.
Result<QList<qint64>> RunHistory::positionsTried(qint64 runId) const
{
    using Result = Result<QList<qint64>>;
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT position FROM targets WHERE run_id = ? ORDER BY position")))
        return Result::failure(*refused);
    query.addBindValue(runId);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the targets of run %1").arg(runId)))
        return Result::failure(*refused);
    QList<qint64> positions;
    while (query.next())
        positions.append(query.value(0).toLongLong());
    return positions;
}

// The site's address stands on the run and the page's on the target, hence the join. The site must
// match exactly: the same address with a slash added is another site here. Times are compared as
// stored text, so HistoryTime::text must write them in a form that sorts in time order.
Result<QHash<QString, QDateTime>> RunHistory::acceptedSince(const QString &siteUrl, const QDateTime &since) const
{
    using Result = Result<QHash<QString, QDateTime>>;
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(query, QStringLiteral(R"(SELECT targets.address, MAX(targets.started_at)
            FROM targets JOIN runs ON runs.id = targets.run_id
            WHERE runs.url = ? AND targets.started_at >= ? AND NOT (%1)
            GROUP BY targets.address)")
                                                      .arg(TargetVerdicts::notAcceptedCondition())))
        return Result::failure(*refused);
    query.addBindValue(siteUrl);
    query.addBindValue(HistoryTime::text(since));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the pages that accepted %1").arg(siteUrl)))
        return Result::failure(*refused);
    // The grouping gives one row per address, so no insert replaces an earlier one.
    QHash<QString, QDateTime> accepted;
    while (query.next())
        accepted.insert(query.value(0).toString(), HistoryTime::fromText(query.value(1).toString()));
    return accepted;
}

// This column is not part of RunRecord, so run() does not bring it and it needs a query of its
// own. An unknown run gives 0.
Result<qint64> RunHistory::unrecordedTargets(qint64 runId) const
{
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(query, QStringLiteral("SELECT unrecorded_targets FROM runs WHERE id = ?")))
        return Result<qint64>::failure(*refused);
    query.addBindValue(runId);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read run %1").arg(runId)))
        return Result<qint64>::failure(*refused);
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Looks at direct children only. If run 7 was made from run 4 and run 9 from run 7, asking for 4
// finds 7, not 9.
Result<std::optional<qint64>> RunHistory::laterRun(qint64 runId, RunKind kind) const
{
    using Result = Result<std::optional<qint64>>;
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT MAX(id) FROM runs WHERE parent_run = ? AND kind = ?")))
        return Result::failure(*refused);
    query.addBindValue(runId);
    query.addBindValue(RunVocabulary::text(kind));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the runs made from run %1").arg(runId)))
        return Result::failure(*refused);
    // MAX over no rows still yields a row, holding NULL. Without the isNull test that would be
    // read as a run with id 0.
    if (!query.next() || query.value(0).isNull())
        return std::optional<qint64>();
    return std::optional<qint64>(query.value(0).toLongLong());
}

// Deletes in one transaction, so a reader never sees a run without its targets. Rows that refer to
// the run are removed or unlinked first, so its own DELETE breaks no reference where foreign keys
// are enforced. An id that is not there changes nothing and is no failure.
Failure RunHistory::deleteRun(qint64 runId)
{
    const QSqlDatabase database = m_database->connection();
    if (auto refused = HistorySql::beginWrite(database))
        return refused;
    // Explicitly rather than through the foreign keys' cascade, which acts only on
    // connections that switched foreign keys on.
    for (const QString &sql : {QStringLiteral("DELETE FROM targets WHERE run_id = ?"),
                               QStringLiteral("UPDATE runs SET parent_run = NULL WHERE parent_run = ?"),
                               QStringLiteral("DELETE FROM runs WHERE id = ?")}) {
        QSqlQuery query(database);
        Failure refused = HistorySql::prepare(query, sql);
        // A refusal from prepare or from exec ends in the same variable, so one rollback below
        // undoes the statements already run.
        if (!refused) {
            query.addBindValue(runId);
            refused = HistorySql::exec(query, QStringLiteral("Cannot delete run %1").arg(runId));
        }
        if (refused) {
            HistorySql::rollback(database);
            return refused;
        }
    }
    return HistorySql::commit(database);
}
