/*
 * Writes a run's life into the history: a row when it starts, batches of targets while it goes on,
 * then its outcome and the answers of the requests that follow. beginRun comes first, since the
 * other calls need the id it returns. The run's counts are kept in the database and not here; the
 * only state between calls is whether the last append met a busy file.
 */
#include "core/history/RunLedger.h"

#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"
#include "core/history/HistoryValue.h"
#include "core/history/ProcessIdentity.h"
#include "core/history/RunColumns.h"
#include "core/history/TargetColumns.h"

#include <QSqlQuery>

RunLedger::RunLedger(std::shared_ptr<HistoryDatabase> database)
    : m_database(std::move(database))
{
}

Result<qint64> RunLedger::beginRun(const RunStart &run)
{
    return beginRun(m_database->connection(), run);
}

// What the start does not set comes from RunRecord's defaults: outcome running, no end and counts
// of zero.
Result<qint64> RunLedger::beginRun(const QSqlDatabase &database, const RunStart &run)
{
    const HistoryTable<RunRecord> &runs = RunColumns::table();
    QSqlQuery insert(database);
    if (auto refused = HistorySql::prepare(
            insert, runs.insertStatement({QStringLiteral("process_id"), QStringLiteral("process_start")})))
        return Result<qint64>::failure(*refused);
    RunRecord record;
    record.start = run;
    record.startedAt = QDateTime::currentDateTimeUtc();
    // The id and the start are stored together because ProcessIdentity::isAlive needs both to
    // match. If the start cannot be read it is empty, and isAlive then answers no for this run.
    const qint64 processId = ProcessIdentity::currentId();
    insert.bindValue(0, processId);
    insert.bindValue(1, ProcessIdentity::startOf(processId));
    // The two extra columns named in the insert statement take places 0 and 1, so the record's own
    // values begin at 2. Another extra column would move this number.
    runs.bindRecord(insert, record, 2);
    if (auto refused = HistorySql::exec(insert, QStringLiteral("Cannot record the start of the run")))
        return Result<qint64>::failure(*refused);
    return insert.lastInsertId().toLongLong();
}

// The busy flag is cleared before anything else, so an earlier busy append does not colour this
// one, even when the batch is empty. Only beginWrite can set it, and at that point no row has been
// written.
Failure RunLedger::appendTargets(qint64 runId, const QList<TargetRecord> &targets)
{
    m_lastAppendWasBusy = false;
    if (targets.isEmpty())
        return std::nullopt;
    const QSqlDatabase database = m_database->connection();
    if (auto refused = HistorySql::beginWrite(database, &m_lastAppendWasBusy))
        return refused;
    // The rollback also takes back rows inserted before the one that failed, so trying the batch
    // again does not store them twice.
    if (auto refused = insertTargets(runId, targets)) {
        HistorySql::rollback(database);
        return refused;
    }
    return HistorySql::commit(database);
}

// Must run inside the transaction appendTargets opened, since it leaves rows behind when it fails.
// One prepared statement serves the whole batch: run_id has place 0 and the target's values follow
// from 1.
Failure RunLedger::insertTargets(qint64 runId, const QList<TargetRecord> &targets)
{
    const QSqlDatabase database = m_database->connection();
    QSqlQuery insert(database);
    const HistoryTable<TargetRecord> &table = TargetColumns::table();
    if (auto refused = HistorySql::prepare(insert, table.insertStatement({QStringLiteral("run_id")})))
        return refused;
    // A batch of three accepted, one refused and one skipped target inserts five rows but adds
    // only 3, 1 and 0 to the run's counts.
    qint64 accepted = 0;
    qint64 refusedCount = 0;
    qint64 failed = 0;
    for (const TargetRecord &target : targets) {
        insert.bindValue(0, runId);
        table.bindRecord(insert, target, 1);
        // The text is made only for a failure: this loop runs for every target of every run.
        if (!insert.exec())
            return HistorySql::failure(
                QStringLiteral("Cannot record target %1 of run %2").arg(target.position).arg(runId), insert);
        switch (target.verdict()) {
        case TargetVerdict::Accepted: ++accepted; break;
        case TargetVerdict::Refused: ++refusedCount; break;
        case TargetVerdict::Failed: ++failed; break;
        // Not tried: the run's counts are of the pages it posted to.
        case TargetVerdict::Skipped: break;
        }
    }
    // Adds to the stored counts instead of setting them, so nothing has to be read first: 40
    // accepted and a batch with 3 more make 43.
    QSqlQuery counts(database);
    if (auto refused = HistorySql::prepare(
            counts,
            QStringLiteral(
                "UPDATE runs SET accepted = accepted + ?, refused = refused + ?, failed = failed + ? WHERE id = ?")))
        return refused;
    for (const qint64 value : {accepted, refusedCount, failed, runId})
        counts.addBindValue(value);
    if (auto refused = HistorySql::exec(counts, QStringLiteral("Cannot count the targets of run %1").arg(runId)))
        return refused;
    // An UPDATE that matches no row still succeeds in SQL, so only the row count shows that the
    // run was deleted meanwhile. Failing here makes appendTargets roll back, which leaves no
    // targets without a run.
    if (counts.numRowsAffected() != 1)
        return QStringLiteral("Run %1 is no longer in the history").arg(runId);
    return std::nullopt;
}

// Clears the process columns with the same statement that sets the outcome, so no reader sees an
// ended run still owned by a process. A second call would replace both the outcome and the end
// time.
Failure RunLedger::endRun(qint64 runId, RunOutcome outcome)
{
    QSqlQuery update(m_database->connection());
    if (auto refused = HistorySql::prepare(
            update,
            QStringLiteral(
                "UPDATE runs SET outcome = ?, ended_at = ?, process_id = NULL, process_start = NULL WHERE id = ?")))
        return refused;
    update.addBindValue(RunVocabulary::text(outcome));
    update.addBindValue(HistoryTime::now());
    update.addBindValue(runId);
    return HistorySql::exec(update, QStringLiteral("Cannot record the end of run %1").arg(runId));
}

// Sets the number instead of adding to it, so the caller passes the total each time.
Failure RunLedger::markUnrecorded(qint64 runId, qint64 targets)
{
    QSqlQuery update(m_database->connection());
    if (auto refused = HistorySql::prepare(update,
                                           QStringLiteral("UPDATE runs SET unrecorded_targets = ? WHERE id = ?")))
        return refused;
    update.addBindValue(targets);
    update.addBindValue(runId);
    return HistorySql::exec(update, QStringLiteral("Cannot record the unrecorded targets of run %1").arg(runId));
}

// Writes both columns on every call, so a later answer replaces the status and the error together
// and no old error stays beside a new status.
Failure RunLedger::recordSearchEngines(qint64 runId, std::optional<int> httpStatus, const QString &error)
{
    QSqlQuery update(m_database->connection());
    if (auto refused = HistorySql::prepare(
            update, QStringLiteral("UPDATE runs SET search_engines_status = ?, search_engines_error = ? WHERE id = ?")))
        return refused;
    update.addBindValue(HistoryValue::of(httpStatus));
    update.addBindValue(HistoryValue::textOrNull(error));
    update.addBindValue(runId);
    return HistorySql::exec(update, QStringLiteral("Cannot record the search-engine answer of run %1").arg(runId));
}

Failure RunLedger::recordIndexNow(qint64 runId, std::optional<int> httpStatus, const QString &error)
{
    QSqlQuery update(m_database->connection());
    if (auto refused = HistorySql::prepare(
            update, QStringLiteral("UPDATE runs SET indexnow_status = ?, indexnow_error = ? WHERE id = ?")))
        return refused;
    update.addBindValue(HistoryValue::of(httpStatus));
    update.addBindValue(HistoryValue::textOrNull(error));
    update.addBindValue(runId);
    return HistorySql::exec(update, QStringLiteral("Cannot record the IndexNow answer of run %1").arg(runId));
}
