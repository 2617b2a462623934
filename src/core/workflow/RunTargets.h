#pragma once

#include "core/base/Result.h"
#include "core/enginelist/EngineList.h"
#include "core/history/RunHistory.h"
#include "core/history/RunVocabulary.h"
#include "core/site/SiteDetails.h"
#include "core/storage/DataLocations.h"

// A run made from an earlier one: its details as that run recorded them, the targets to post
// to in order, and what to record about where it came from.
struct RunPlan {
    SiteDetails details;
    EngineList targets;
    RunKind kind = RunKind::All;
    qint64 parentRun = 0;
};

// "Resubmit Not Accepted" and "Resume", for the History window and the command line alike.
namespace RunTargets {

// The refused and failed targets of a run, in their order, with the run's recorded details.
Result<RunPlan> notAccepted(const RunHistory &history, qint64 runId);

// The targets a stopped or interrupted run never tried, with its recorded details. A run over
// all of lot.vl resumes over the database it read: the one it names by its SHA-256, which
// must still be lot.vl or a kept version of it. Refused for a run whose rows the history
// could not all take: it cannot tell which targets were never tried.
Result<RunPlan> resume(const DataLocations &locations, const RunHistory &history, qint64 runId);

// When the run was resumed (kind Resume) or resubmitted (kind NotAccepted) already, what a
// person must know before doing it again: the same pages would get the record once more.
Result<std::optional<QString>> repeatWarning(const RunHistory &history, qint64 runId, RunKind kind);

} // namespace RunTargets
