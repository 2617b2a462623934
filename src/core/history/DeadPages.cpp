#include "core/history/DeadPages.h"

#include "core/history/HistorySql.h"
#include "core/history/TargetVerdict.h"

#include <QSqlQuery>

namespace {

// One window over the targets, one sort: each address's tries newest run first, the tries of
// one run being peers. dense_rank() numbers its runs back from the newest; at a try of its
// failedRuns-th newest run, the running sum holds the accepted tries of all those runs (peers
// included, so a page listed twice in a run counts that run as accepted when either try was),
// and first_value what its newest run said. A run with the page listed twice gives two such
// rows; the caller keeps one.
QString deadPagesQuery()
{
    return QStringLiteral(R"(
        SELECT address, last_run, last_status, last_error FROM (
            SELECT address,
                   dense_rank() OVER newest_first AS recency,
                   sum(NOT (%1)) OVER newest_first AS accepted_since,
                   first_value(run_id) OVER newest_first AS last_run,
                   first_value(http_status) OVER newest_first AS last_status,
                   first_value(error) OVER newest_first AS last_error
            FROM targets
            WINDOW newest_first AS (PARTITION BY address ORDER BY run_id DESC))
        WHERE recency = ? AND accepted_since = 0)")
        .arg(TargetVerdicts::notAcceptedCondition());
}

} // namespace

namespace DeadPages {

Result<QHash<QString, PruneProposal>> find(const HistoryDatabase &history, int failedRuns)
{
    using Result = Result<QHash<QString, PruneProposal>>;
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
