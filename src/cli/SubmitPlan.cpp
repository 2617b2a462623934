/*
 * Builds the plan in stages, each able to end it with an exit status after writing its reason to
 * standard error. An earlier run, if one is named, supplies both details and pages first; then the
 * submission file and the single-field replacements go over the details, and the merged result is
 * checked. Only a submit without an earlier run reads an engine database, as the last stage. The
 * helpers return a variant of result or status, and make() passes a status on unchanged.
 */
#include "cli/SubmitPlan.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunHistory.h"
#include "core/site/SiteValidation.h"
#include "core/site/SubmissionFile.h"
#include "core/storage/DatabaseSizeLimit.h"
#include "core/versions/DatabaseStore.h"
#include "core/workflow/RunTargets.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The details and pages of the earlier run, unless it was resumed or resubmitted already and
// --again does not insist.
std::variant<SubmitPlan, int> fromEarlierRun(const SubmitPlan::Request &request, const DataLocations &locations)
{
    const auto [kind, runId] = *request.parent;
    const auto database = HistoryDatabase::open(locations.historyFile);
    if (!database) {
        Console::error(QStringLiteral("the run history cannot be opened: ") + database.error());
        return ExitStatus::Failure;
    }
    const RunHistory history(database.value());
    // NotAccepted is the one kind with its own page selection; any other kind takes the resume
    // path, which also needs the data locations.
    auto plan = kind == RunKind::NotAccepted ? RunTargets::notAccepted(history, runId)
                                             : RunTargets::resume(locations, history, runId);
    if (!plan) {
        Console::error(Console::lowerFirst(plan.error()));
        return ExitStatus::Usage;
    }
    // The order matters to the user: a run that cannot be planned is refused above, before the
    // question of repeating comes up. With --again the history is not asked for a warning at all.
    if (!request.again) {
        const auto warning = RunTargets::repeatWarning(history, runId, kind);
        if (!warning) {
            Console::error(Console::lowerFirst(warning.error()));
            return ExitStatus::Failure;
        }
        // Two layers: the outer value says whether the history could be read, the inner one
        // whether there is something to warn about. An unreadable history ends in Failure, a real
        // warning in Usage, because --again can settle it.
        if (warning.value()) {
            Console::error(Console::lowerFirst(*warning.value()) + QStringLiteral("\nGive --again to do it anyway."));
            return ExitStatus::Usage;
        }
    }
    return SubmitPlan{plan.value().details, std::move(plan.value().targets), request.parent};
}

// A list given by --database is kept like lot.vl, so that the run can be resumed over it
// after the file has changed. The run goes on either way.
void keepForResume(const DataLocations &locations, const QString &path, const EngineList &list)
{
    auto store = DatabaseStore::open(locations);
    // Joins both ways this can fail, the store not opening and the copy being refused, into one
    // reason for the message below.
    const Failure refused = store ? store.value().keepCopyOf(path, list) : Failure(store.error());
    if (refused)
        Console::error(QStringLiteral("the engine database %1 is not kept, so this run cannot be resumed once it "
                                      "changes: %2")
                           .arg(QDir::toNativeSeparators(path), *refused));
}

// The pages of lot.vl or of the list --database names.
std::variant<EngineList, int> databasePages(const SubmitPlan::Request &request, const DataLocations &locations)
{
    const QString path = request.database.value_or(locations.liveFile);
    std::optional<EngineList> pages = LoadEngineList(path);
    // Tells a file that is present but over the size limit from one that is missing or empty, as
    // advice to download a list would not fit it. A file of exactly MaximumDatabaseBytes does not
    // match here.
    if (!pages && QFileInfo(path).isFile() && QFileInfo(path).size() > MaximumDatabaseBytes) {
        Console::error(QStringLiteral("the engine database %1; it is not read, so there is nowhere to submit your "
                                      "site.")
                           .arg(EngineList::unreadable(path)));
        return ExitStatus::NoDatabase;
    }
    if (!pages || pages->isEmpty()) {
        Console::error(QStringLiteral("the engine database %1 is missing or empty, so there is nowhere to submit "
                                      "your site.\nRun \"velocast-cli update-database\" to download it, then submit "
                                      "again.\nOr import a list of your own with \"velocast-cli database import "
                                      "FILE\".")
                           .arg(QDir::toNativeSeparators(path)));
        return ExitStatus::NoDatabase;
    }
    // Reached only with a non-empty list, so a useless file is never offered to the store. lot.vl
    // read by default is not copied here.
    if (request.database)
        keepForResume(locations, path, *pages);
    return std::move(*pages);
}

} // namespace

std::variant<SubmitPlan, int> SubmitPlan::make(const Request &request, const DataLocations &locations)
{
    SubmitPlan plan;
    if (request.parent) {
        auto earlier = fromEarlierRun(request, locations);
        if (const int *status = std::get_if<int>(&earlier))
            return *status;
        plan = std::move(std::get<SubmitPlan>(earlier));
    }

    if (request.submissionFile) {
        const SubmissionFileLines file = LoadSubmissionFile(*request.submissionFile);
        if (file.error) {
            Console::error(*file.error);
            return ExitStatus::Usage;
        }
        plan.details.setFromFileLines(file.lines);
    }
    // Each entry is a pointer to a member of SiteDetails with its new text. When a field is listed
    // twice, first "A" and then "B", it ends as "B".
    for (const auto &[field, value] : request.replacedFields)
        plan.details.*field = value;
    // Checks the merged details, so those taken from an earlier run must pass as well.
    if (const auto problem = ValidateDetails(plan.details)) {
        Console::error(*problem);
        return ExitStatus::Usage;
    }

    // The window's order: the details are checked before the pages are read.
    if (!request.parent) {
        auto pages = databasePages(request, locations);
        if (const int *status = std::get_if<int>(&pages))
            return *status;
        plan.targets = std::move(std::get<EngineList>(pages));
    }
    return plan;
}
