#include "core/history/RunHistory.h"

#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"
#include "core/history/TargetVerdict.h"

#include <QSqlQuery>

namespace {

const QString RunColumns = QStringLiteral(
    "id, started_at, ended_at, outcome, front_end, kind, parent_run, title, url, email, category, description, "
    "database_sha256, pages, accepted, refused, failed, search_engines_status, search_engines_error, "
    "indexnow_status, indexnow_error");

const QString TargetColumns = QStringLiteral(
    "position, address, state, http_status, error, started_at, name_lookup_ms, connect_ms, tls_ms, "
    "first_byte_ms, total_ms, bytes_received, answer_excerpt");

template<typename T> std::optional<T> optionalValue(const QSqlQuery &query, int column)
{
    const QVariant value = query.value(column);
    if (value.isNull())
        return std::nullopt;
    return value.value<T>();
}

RunRecord runFrom(const QSqlQuery &query)
{
    RunRecord run;
    run.id = query.value(0).toLongLong();
    run.startedAt = HistoryTime::fromText(query.value(1).toString());
    if (!query.value(2).isNull())
        run.endedAt = HistoryTime::fromText(query.value(2).toString());
    run.outcome = RunVocabulary::outcomeFromText(query.value(3).toString()).value_or(RunOutcome::Running);
    run.start.frontEnd = RunVocabulary::frontEndFromText(query.value(4).toString()).value_or(FrontEnd::Window);
    run.start.kind = RunVocabulary::kindFromText(query.value(5).toString()).value_or(RunKind::All);
    run.start.parentRun = optionalValue<qint64>(query, 6);
    run.start.title = query.value(7).toString();
    run.start.url = query.value(8).toString();
    run.start.email = query.value(9).toString();
    run.start.category = query.value(10).toString();
    run.start.description = query.value(11).toString();
    run.start.databaseSha256 = query.value(12).toString();
    run.start.pages = query.value(13).toLongLong();
    run.accepted = query.value(14).toLongLong();
    run.refused = query.value(15).toLongLong();
    run.failed = query.value(16).toLongLong();
    run.searchEnginesStatus = optionalValue<int>(query, 17);
    run.searchEnginesError = query.value(18).toString();
    run.indexNowStatus = optionalValue<int>(query, 19);
    run.indexNowError = query.value(20).toString();
    return run;
}

TargetRecord targetFrom(const QSqlQuery &query)
{
    TargetRecord target;
    target.position = query.value(0).toLongLong();
    target.address = query.value(1).toString();
    target.state = optionalValue<int>(query, 2);
    target.httpStatus = optionalValue<int>(query, 3);
    target.error = query.value(4).toString();
    target.startedAt = HistoryTime::fromText(query.value(5).toString());
    target.nameLookupMs = optionalValue<double>(query, 6);
    target.connectMs = optionalValue<double>(query, 7);
    target.tlsMs = optionalValue<double>(query, 8);
    target.firstByteMs = optionalValue<double>(query, 9);
    target.totalMs = optionalValue<double>(query, 10);
    target.bytesReceived = optionalValue<qint64>(query, 11);
    target.answerExcerpt = query.value(12).toString();
    return target;
}

} // namespace

RunHistory::RunHistory(std::shared_ptr<HistoryDatabase> database)
    : m_database(std::move(database))
{
}

Result<QList<RunRecord>> RunHistory::runs(qsizetype limit) const
{
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT %1 FROM runs ORDER BY id DESC LIMIT ?").arg(RunColumns)))
        return Result<QList<RunRecord>>::failure(*refused);
    query.addBindValue(qint64(limit));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the runs")))
        return Result<QList<RunRecord>>::failure(*refused);
    QList<RunRecord> runs;
    while (query.next())
        runs.append(runFrom(query));
    return runs;
}

Result<std::optional<RunRecord>> RunHistory::run(qint64 runId) const
{
    using Result = Result<std::optional<RunRecord>>;
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(query, QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(RunColumns)))
        return Result::failure(*refused);
    query.addBindValue(runId);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read run %1").arg(runId)))
        return Result::failure(*refused);
    if (!query.next())
        return std::optional<RunRecord>();
    return std::optional<RunRecord>(runFrom(query));
}

Result<QList<TargetRecord>> RunHistory::targets(qint64 runId, const TargetPage &page) const
{
    using Result = Result<QList<TargetRecord>>;
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    const QString filter = page.onlyNotAccepted ? QStringLiteral(" AND ") + TargetVerdicts::notAcceptedCondition()
                                                : QString();
    if (auto refused = HistorySql::prepare(
            query,
            QStringLiteral("SELECT %1 FROM targets WHERE run_id = ? AND position > ?%2 ORDER BY position LIMIT ?")
                .arg(TargetColumns, filter)))
        return Result::failure(*refused);
    query.addBindValue(runId);
    query.addBindValue(page.afterPosition);
    query.addBindValue(qint64(page.limit));
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the targets of run %1").arg(runId)))
        return Result::failure(*refused);
    QList<TargetRecord> targets;
    while (query.next())
        targets.append(targetFrom(query));
    return targets;
}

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

Result<qint64> RunHistory::lastPositionTried(qint64 runId) const
{
    QSqlQuery query(m_database->connection());
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT COALESCE(MAX(position), 0) FROM targets WHERE run_id = ?")))
        return Result<qint64>::failure(*refused);
    query.addBindValue(runId);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the targets of run %1").arg(runId)))
        return Result<qint64>::failure(*refused);
    return query.next() ? query.value(0).toLongLong() : 0;
}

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
    QHash<QString, QDateTime> accepted;
    while (query.next())
        accepted.insert(query.value(0).toString(), HistoryTime::fromText(query.value(1).toString()));
    return accepted;
}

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
    if (!query.next() || query.value(0).isNull())
        return std::optional<qint64>();
    return std::optional<qint64>(query.value(0).toLongLong());
}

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
