#pragma once

#include <QString>

#include <optional>

// How one FFA page took the record. Accepted: the request completed (state 12) with a 2xx
// status; refused: it completed with any other status; failed: it ended in error (state 11);
// skipped: not posted to, because it accepted the same site within the repost interval.
enum class TargetVerdict {
    Accepted,
    Refused,
    Failed,
    Skipped
};

namespace TargetVerdicts {

// A target that has not ended (no state) has not been accepted; it counts as failed.
TargetVerdict classify(std::optional<int> state, std::optional<int> httpStatus);

QString text(TargetVerdict verdict);

// The same rule as classify, as an SQL condition over the targets table's columns, true for
// every target that was not accepted and not skipped. Queries use this one text, so the rule
// exists once.
QString notAcceptedCondition();
// What the partial index of not accepted targets holds: the condition above without the skipped
// rows' test, as files made before skipping existed have it. Every query with the condition
// above implies it, so SQLite uses the index for them all.
QString notAcceptedIndexCondition();

} // namespace TargetVerdicts
