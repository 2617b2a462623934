#include "core/database/DeadPages.h"

#include "core/history/HistorySql.h"
#include "core/history/TargetVerdict.h"

#include <QSqlQuery>

namespace {

// One row per address and run first, so that a page listed twice in a run counts that run
// once; max(position) is the only min/max there, so SQLite takes the bare status and error from
// the page's last try in the run. The window then walks each address's runs newest first: the
// row of its failedRuns-th newest run holds, in its running sum, the accepted tries of all of
// them, and in first_value what its newest run said.
QString deadPagesQuery()
{
    return QStringLiteral(R"(
        WITH per_run AS (
            SELECT address, run_id, sum(NOT (%1)) AS accepted_tries, max(position), http_status, error
            FROM targets GROUP BY address, run_id)
        SELECT address, last_run, last_status, last_error FROM (
            SELECT address,
                   row_number() OVER newest_first AS recency,
                   sum(accepted_tries) OVER newest_first AS accepted_since,
                   first_value(run_id) OVER newest_first AS last_run,
                   first_value(http_status) OVER newest_first AS last_status,
                   first_value(error) OVER newest_first AS last_error
            FROM per_run
            WINDOW newest_first AS (PARTITION BY address ORDER BY run_id DESC))
        WHERE recency = ? AND accepted_since = 0)")
        .arg(TargetVerdicts::notAcceptedCondition());
}

} // namespace

namespace DeadPages {

HistoryResult<QHash<QString, PruneProposal>> find(const HistoryDatabase &history, int failedRuns)
{
    using Result = HistoryResult<QHash<QString, PruneProposal>>;
    QSqlQuery query(history.connection());
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(query, deadPagesQuery()))
        return Result::failure(*refused);
    query.addBindValue(failedRuns);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot find the pages that keep failing")))
        return Result::failure(*refused);
    QHash<QString, PruneProposal> dead;
    while (query.next()) {
        PruneProposal proposal;
        proposal.address = query.value(0).toString();
        proposal.lastRun = query.value(1).toLongLong();
        if (!query.value(2).isNull())
            proposal.lastHttpStatus = query.value(2).toInt();
        proposal.lastErrorText = query.value(3).toString();
        dead.insert(proposal.address, proposal);
    }
    return dead;
}

} // namespace DeadPages
