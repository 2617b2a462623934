/*
 * Drops from the live engine database the pages whose recent runs all went badly. The run count
 * from the command line goes to the store, which answers with a plan of proposals; the same plan
 * is printed and then handed back to be applied, so no second selection happens in between. A dry
 * run leaves after the printing.
 */
#include "cli/PruneDatabase.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"

namespace {

// Carries a default value, so the parser returns a parsable number when the option is absent and
// execute need not ask whether it was set.
const QCommandLineOption FailedRunsOption(
    QStringLiteral("failed-runs"),
    QStringLiteral("Runs in a row a page must have failed in (%1).").arg(DatabaseStore::DefaultFailedRuns),
    QStringLiteral("K"), QString::number(DatabaseStore::DefaultFailedRuns));
const QCommandLineOption DryRunOption(QStringLiteral("dry-run"), QStringLiteral("Only list the pages; write nothing."));

} // namespace

PruneDatabase::PruneDatabase()
    : DatabaseCommand(QStringLiteral("database prune"),
                      QStringLiteral("Remove the pages that failed in each of their last runs."))
{
}

QStringList PruneDatabase::details() const
{
    return {QStringLiteral("Lists the live database's pages that refused or failed in each of their last K runs, then "
                           "writes lot.vl without them as a \"pruned\" version.")};
}

QStringList PruneDatabase::examples() const
{
    return {QStringLiteral("velocast-cli database prune --dry-run"),
            QStringLiteral("velocast-cli database prune --failed-runs 5")};
}

QList<QCommandLineOption> PruneDatabase::options() const
{
    return {FailedRunsOption, DryRunOption};
}

int PruneDatabase::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    bool ok = false;
    // Text that is no integer, or too large for an int, clears ok; 0 and -2 parse but are caught
    // by the range test, so the plan is asked for at least 1 run.
    const int failedRuns = parser.value(FailedRunsOption).toInt(&ok);
    if (!ok || failedRuns < 1)
        return usageError(QStringLiteral("not a number of runs: ") + parser.value(FailedRunsOption));
    std::optional<DatabaseStore> store = openStore(locations);
    if (!store)
        return ExitStatus::Failure;
    const auto plan = store->prunePlan(failedRuns);
    if (!plan) {
        Console::error(Console::lowerFirst(plan.error()));
        return ExitStatus::Failure;
    }
    const QList<PruneProposal> &entries = plan.value().entries;
    // No candidates is a success, not a failure, and applyPrune is not called, so no new version
    // is asked for.
    if (entries.isEmpty()) {
        Console::out(QStringLiteral("No page failed in each of its last %1 runs; nothing to prune.\n").arg(failedRuns));
        return ExitStatus::Success;
    }
    QString listed;
    for (const PruneProposal &entry : entries)
        listed += QStringLiteral("- %1\t%2 (run %3)\n").arg(entry.address, entry.lastError()).arg(entry.lastRun);
    // Printed before the dry-run test, so a real prune names its pages too, even if applying the
    // plan then fails.
    Console::out(listed);
    if (parser.isSet(DryRunOption)) {
        Console::out(QStringLiteral("Would prune %1 of %2 pages; nothing was written (--dry-run).\n")
                         .arg(entries.size())
                         .arg(plan.value().livePages));
        return ExitStatus::Success;
    }
    const auto pruned = store->applyPrune(plan.value());
    if (!pruned) {
        Console::error(Console::lowerFirst(pruned.error()));
        return ExitStatus::Failure;
    }
    Console::out(QStringLiteral("Engine database pruned as version %1: %2 pages (%3)\n")
                     .arg(pruned.value().version.id)
                     .arg(pruned.value().version.pages)
                     .arg(changeText(pruned.value().added, pruned.value().removed)));
    return ExitStatus::Success;
}
