/*
 * Works out what a run made from an earlier one has to post to, and starts nothing itself. A
 * resubmit takes its addresses straight from the history. A resume first rebuilds the whole target
 * list of the earlier run, going back through its parents where needed, and then drops the
 * positions already tried. Each step hands back a Result, and the first failure ends the work with
 * its message.
 */
#include "core/workflow/RunTargets.h"

#include "core/storage/DataLocations.h"

namespace {

// The details come from the run's record, so a follow-up posts what that run posted, whatever has
// been entered since.
SiteDetails recordedDetails(const RunStart &start)
{
    SiteDetails details;
    details.title = start.title;
    details.url = start.url;
    details.email = start.email;
    details.category = start.category;
    details.description = start.description;
    return details;
}

// Folds two cases into one failure, a history that cannot be read and a run that is not there, so
// callers need a single check.
Result<RunRecord> recordedRun(const RunHistory &history, qint64 runId)
{
    auto run = history.run(runId);
    if (!run)
        return Result<RunRecord>::failure(run.error());
    if (!run.value())
        return Result<RunRecord>::failure(QStringLiteral("There is no run %1 in the history.").arg(runId));
    return *run.value();
}

// The database text a run over lot.vl read, found by its digest: the version kept under that
// name, or lot.vl itself when it has not changed since.
std::optional<EngineList> databaseNamed(const DataLocations &locations, const QString &sha256)
{
    // The digest is checked for both files, so a changed lot.vl is never taken for the one the run
    // read. A file that gives no list is passed over.
    for (const QString &path : {locations.versionFile(sha256), locations.liveFile}) {
        std::optional<EngineList> list = LoadEngineList(path);
        if (list && list->sha256() == sha256)
            return list;
    }
    return std::nullopt;
}

// The targets at the positions (1-based) a run never tried, in order. A run that posts to one
// page after the other tried a first stretch of them; one with several pages out at once may
// have passed over a page whose host was busy.
Result<QStringList> untriedOf(const RunHistory &history, qint64 runId, const QStringList &targets)
{
    const auto tried = history.positionsTried(runId);
    if (!tried)
        return Result<QStringList>::failure(tried.error());
    QStringList untried;
    // One forward pass over both lists, which needs the tried positions in ascending order. With
    // targets A, B, C, D and positions 1 and 3 tried, B and D remain. A repeated position does no
    // harm, as the inner loop steps over it.
    auto next = tried.value().cbegin();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        while (next != tried.value().cend() && *next < i + 1)
            ++next;
        if (next == tried.value().cend() || *next != i + 1)
            untried.append(targets.at(i));
    }
    return untried;
}

// Every target of a run in its order, rebuilt from where the run took them.
Result<QStringList> targetsOf(const DataLocations &locations, const RunHistory &history, const RunRecord &run)
{
    using Result = Result<QStringList>;
    // Past this check the cases below may dereference parentRun.
    if (!run.start.parentRun && run.start.kind != RunKind::All)
        return Result::failure(QStringLiteral("Run %1 no longer knows the run it came from.").arg(run.id));
    switch (run.start.kind) {
    case RunKind::All: {
        std::optional<EngineList> database = databaseNamed(locations, run.start.databaseSha256);
        if (!database)
            return Result::failure(QStringLiteral("The engine database that run %1 read has changed since, and no "
                                                  "copy of it is kept.")
                                       .arg(run.id));
        // File order has to be kept, because recorded positions count along this list.
        QStringList addresses;
        addresses.reserve(database->size());
        for (qsizetype i = 0; i < database->size(); ++i)
            addresses.append(database->at(i));
        return addresses;
    }
    // Asked of the parent, not of this run: its targets were the addresses the parent did not get
    // accepted.
    case RunKind::NotAccepted: return history.notAcceptedAddresses(*run.start.parentRun);
    // A resume had as targets what its parent left untried, so the parent's list is rebuilt first,
    // and so on back to a run of another kind. If run 7 read A, B, C, D and tried 1 and 2, its
    // resume, run 9, had C and D; when 9 tried only its position 1, resuming 9 leaves D.
    case RunKind::Resume: {
        const auto parent = recordedRun(history, *run.start.parentRun);
        if (!parent)
            return Result::failure(parent.error());
        const auto parentTargets = targetsOf(locations, history, parent.value());
        if (!parentTargets)
            return parentTargets;
        return untriedOf(history, parent.value().id, parentTargets.value());
    }
    }
    return Result::failure(QStringLiteral("Run %1 is of an unknown kind.").arg(run.id));
}

// The parent is the run asked about, not the first of the chain; targetsOf relies on that to walk
// back one run at a time.
RunPlan planFrom(const RunRecord &run, RunKind kind, const QStringList &addresses)
{
    return RunPlan{recordedDetails(run.start), EngineList::fromAddresses(addresses), kind, run.id};
}

} // namespace

namespace RunTargets {

// Works for a run of any outcome and needs no database, since the addresses come from the
// history's own rows.
Result<RunPlan> notAccepted(const RunHistory &history, qint64 runId)
{
    const auto run = recordedRun(history, runId);
    if (!run)
        return Result<RunPlan>::failure(run.error());
    const auto addresses = history.notAcceptedAddresses(runId);
    if (!addresses)
        return Result<RunPlan>::failure(addresses.error());
    if (addresses.value().isEmpty())
        return Result<RunPlan>::failure(
            QStringLiteral("Every page of run %1 accepted the site; there is nothing to resubmit.").arg(runId));
    return planFrom(run.value(), RunKind::NotAccepted, addresses.value());
}

Result<RunPlan> resume(const DataLocations &locations, const RunHistory &history, qint64 runId)
{
    const auto run = recordedRun(history, runId);
    if (!run)
        return Result<RunPlan>::failure(run.error());
    if (run.value().outcome != RunOutcome::Stopped && run.value().outcome != RunOutcome::Interrupted)
        return Result<RunPlan>::failure(
            QStringLiteral("Run %1 was not stopped or interrupted; only those can be resumed.").arg(runId));
    // A tried page without a row would count as untried below and be posted to again, so a single
    // one is enough to refuse.
    const auto unrecorded = history.unrecordedTargets(runId);
    if (!unrecorded)
        return Result<RunPlan>::failure(unrecorded.error());
    if (unrecorded.value() > 0)
        return Result<RunPlan>::failure(
            QStringLiteral("Run %1 cannot be resumed: the history could not record %2 of the pages it tried, so it "
                           "cannot tell which pages the run never tried.")
                .arg(runId)
                .arg(unrecorded.value()));
    const auto targets = targetsOf(locations, history, run.value());
    if (!targets)
        return Result<RunPlan>::failure(targets.error());
    const auto untried = untriedOf(history, runId, targets.value());
    if (!untried)
        return Result<RunPlan>::failure(untried.error());
    // A run can be stopped after its last page was tried, which leaves an empty list.
    if (untried.value().isEmpty())
        return Result<RunPlan>::failure(
            QStringLiteral("Run %1 tried every page; there is nothing to resume.").arg(runId));
    return planFrom(run.value(), RunKind::Resume, untried.value());
}

} // namespace RunTargets

// There are three answers: a failure when the history cannot tell, a success holding nothing when
// no later run was made, and a success holding the warning.
Result<std::optional<QString>> RunTargets::repeatWarning(const RunHistory &history, qint64 runId, RunKind kind)
{
    using Warning = Result<std::optional<QString>>;
    const auto later = history.laterRun(runId, kind);
    if (!later)
        return Warning::failure(later.error());
    if (!later.value())
        return std::optional<QString>();
    const qint64 laterId = *later.value();
    if (kind == RunKind::Resume)
        return std::optional<QString>(
            QStringLiteral("Run %1 was resumed already (run %2): resuming it again posts to the same pages once more.")
                .arg(runId)
                .arg(laterId));
    // Every kind but Resume ends here, so the wording fits only when kind is NotAccepted.
    return std::optional<QString>(QStringLiteral("Run %1 was resubmitted already (run %2): resubmitting it again "
                                                 "posts to the same pages once more.")
                                      .arg(runId)
                                      .arg(laterId));
}
