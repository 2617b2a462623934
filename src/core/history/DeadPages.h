#pragma once

#include "core/base/Result.h"
#include "core/enginelist/PrunePlan.h"
#include "core/history/HistoryDatabase.h"

#include <QHash>
#include <QString>

// The pages the run history has given up on: addresses that were tried in at least
// failedRuns runs and did not accept the record in any of the last failedRuns of them. An
// address tried twice in one run counts as accepted in that run when either try was.
namespace DeadPages {

Result<QHash<QString, PruneProposal>> find(const HistoryDatabase &history, int failedRuns);

} // namespace DeadPages
