/*
 * Sorts a target by its state and HTTP status, names the verdicts, and gives the same rule as SQL
 * text; a change to classify must be made in the SQL too.
 */
#include "core/history/TargetVerdict.h"

#include "core/net/Inet.h"

namespace TargetVerdicts {

TargetVerdict classify(std::optional<int> state, std::optional<int> httpStatus)
{
    // An unset state compares unequal to any number, so it ends here as well.
    if (state != icResponseCompleted)
        return TargetVerdict::Failed;
    // A completed request without a status falls through to Refused, as a 301 does.
    if (httpStatus && *httpStatus >= 200 && *httpStatus <= 299)
        return TargetVerdict::Accepted;
    return TargetVerdict::Refused;
}

QString text(TargetVerdict verdict)
{
    switch (verdict) {
    case TargetVerdict::Accepted: return QStringLiteral("accepted");
    case TargetVerdict::Refused: return QStringLiteral("refused");
    case TargetVerdict::Failed: return QStringLiteral("failed");
    case TargetVerdict::Skipped: return QStringLiteral("skipped");
    }
    return {};
}

QString notAcceptedIndexCondition()
{
    // "IS NOT 1" rather than NOT(...): a NULL state or status must count as not accepted.
    return QStringLiteral("(state = 12 AND http_status BETWEEN 200 AND 299) IS NOT 1");
}

QString notAcceptedCondition()
{
    return notAcceptedIndexCondition() + QStringLiteral(" AND accepted_earlier_at IS NULL");
}

} // namespace TargetVerdicts
