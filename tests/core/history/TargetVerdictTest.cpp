/*
 * Checks the rule that sorts a target into accepted, refused or failed by its state and HTTP
 * status. One table of cases feeds two tests: the first hands them straight to the C++ classifier,
 * the second stores them as the targets of one run and compares the SQL condition, the run's
 * counts and the query plan with what the table says.
 */
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include "core/history/RunLedger.h"
#include "core/history/TargetVerdict.h"

#include <QSqlQuery>

namespace {

struct VerdictCase {
    std::optional<int> state;
    std::optional<int> status;
    TargetVerdict verdict;
};

// The statuses 199, 299 and 300 mark the edges of the accepted range. The table holds 3 accepted,
// 6 refused and 3 failed cases; the counts at the end of the second test are written out, so a new
// case here must be added there.
const VerdictCase verdictCases[] = {
    {12, 200, TargetVerdict::Accepted},
    {12, 204, TargetVerdict::Accepted},
    {12, 299, TargetVerdict::Accepted},
    {12, 199, TargetVerdict::Refused},
    {12, 300, TargetVerdict::Refused},
    {12, 302, TargetVerdict::Refused},
    {12, 404, TargetVerdict::Refused},
    {12, 500, TargetVerdict::Refused},
    {12, std::nullopt, TargetVerdict::Refused},
    {11, std::nullopt, TargetVerdict::Failed},
    // An error after a status line arrived is still an error.
    {11, 200, TargetVerdict::Failed},
    {std::nullopt, std::nullopt, TargetVerdict::Failed},
};

TEST(TargetVerdict, ClassifiesByStateAndStatus)
{
    for (const VerdictCase &tested : verdictCases) {
        // The -1 appears in the failure message only; the classifier gets the empty optional.
        SCOPED_TRACE(testing::Message() << tested.state.value_or(-1) << " " << tested.status.value_or(-1));
        EXPECT_EQ(TargetVerdicts::classify(tested.state, tested.status), tested.verdict);
    }
}

// A suite of its own, since GoogleTest does not let TEST and TEST_F share a suite name.
class TargetVerdictInSql : public HistoryFixture
{
};

// The rule lives twice, in C++ for the counts and in SQL for the not-accepted queries and
// their index; both must agree on every case, NULLs included.
TEST_F(TargetVerdictInSql, TheSqlConditionAgreesWithTheClassifier)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto runId = ledger.beginRun(siteRun(std::size(verdictCases)));
    ASSERT_TRUE(runId);
    QList<TargetRecord> targets;
    for (const VerdictCase &tested : verdictCases) {
        // The size is taken before the append, so positions run from 1 and row order matches the
        // table. The status 0 is replaced two lines down.
        TargetRecord target = completed(targets.size() + 1, 0);
        target.state = tested.state;
        target.httpStatus = tested.status;
        targets.append(target);
    }
    ASSERT_EQ(ledger.appendTargets(*runId, targets), std::nullopt);

    const PlainSql sql(historyPath());
    const QList<QVariantMap> rows = sql.rows(
        QStringLiteral("SELECT position, %1 AS not_accepted FROM targets ORDER BY position")
            .arg(TargetVerdicts::notAcceptedCondition()));
    ASSERT_EQ(rows.size(), qsizetype(std::size(verdictCases)));
    for (qsizetype index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        // A NULL condition would turn into false here, so the case with neither state nor status
        // fails if the SQL yields NULL instead of true.
        EXPECT_EQ(rows.at(index).value("not_accepted").toBool(),
                  verdictCases[index].verdict != TargetVerdict::Accepted);
    }
    // The counts agree with the classifier too.
    const QVariantMap counts = sql.rows(QStringLiteral("SELECT accepted, refused, failed FROM runs")).value(0);
    EXPECT_EQ(counts.value("accepted").toInt(), 3);
    EXPECT_EQ(counts.value("refused").toInt(), 6);
    EXPECT_EQ(counts.value("failed").toInt(), 3);
    // And the not-accepted query really reads through the partial index.
    const QString plan =
        sql.rows(QStringLiteral(
                     "EXPLAIN QUERY PLAN SELECT address FROM targets WHERE run_id = 1 AND %1 ORDER BY position")
                     .arg(TargetVerdicts::notAcceptedCondition()))
            .value(0)
            .value("detail")
            .toString();
    EXPECT_TRUE(plan.contains("targets_not_accepted")) << plan.toStdString();
}

} // namespace
