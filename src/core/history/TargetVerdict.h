#pragma once

#include <QString>

#include <optional>

// How one FFA page took the record. Accepted: the request completed (state 12) with a 2xx
// status; refused: it completed with any other status; failed: it ended in error (state 11).
enum class TargetVerdict {
    Accepted,
    Refused,
    Failed
};

namespace TargetVerdicts {

// A target that has not ended (no state) has not been accepted; it counts as failed.
TargetVerdict classify(std::optional<int> state, std::optional<int> httpStatus);

QString text(TargetVerdict verdict);

// The same rule as classify, as an SQL condition over the targets table's columns, true for
// every target that was not accepted. Queries and the partial index use this one text, so
// SQLite can match them and the rule exists once.
QString notAcceptedCondition();

} // namespace TargetVerdicts
