/*
 * Turns the stored result of a submission into its closing output and exit status. The JSON record
 * goes out first, then the optional notes, then the run's summary line; the same members decide
 * the wording and the status, so they must be filled in before the call.
 */
#include "cli/SubmitOutcome.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JsonLine.h"

namespace {

// Leaves out the skipped pages, which report adds separately when the repost interval is on.
QString counts(const SubmitOutcome::Tally &tally)
{
    return QStringLiteral("%1 accepted, %2 refused, %3 failed")
        .arg(tally.accepted)
        .arg(tally.refused)
        .arg(tally.failed);
}

} // namespace

int SubmitOutcome::report(bool json, bool quiet) const
{
    // Written even when quiet is set, which holds back only the notes further down.
    if (json) {
        Console::data(
            JsonLine()
                .add(QStringLiteral("run"), JsonLine::orNull(runId))
                .add(QStringLiteral("outcome"), completed ? QStringLiteral("completed") : QStringLiteral("stopped"))
                .add(QStringLiteral("pages"), pages)
                .add(QStringLiteral("accepted"), tally.accepted)
                .add(QStringLiteral("refused"), tally.refused)
                .add(QStringLiteral("failed"), tally.failed)
                .add(QStringLiteral("search_engines_status"), JsonLine::orNull(searchEnginesStatus))
                .text());
    }
    // Before the run's line, which stays the last.
    if (!quiet) {
        if (indexNowText)
            Console::err(QStringLiteral("IndexNow: ") + *indexNowText + QLatin1Char('\n'));
        for (const QString &line : channelSummary)
            Console::err(line + QLatin1Char('\n'));
    }
    // With 4 skipped and 2 refused in completed run 12 this grows to ", 4 skipped (run 12); see:
    // velocast-cli history 12 --not-accepted".
    QString runPart = (repostIntervalOn ? QStringLiteral(", %1 skipped").arg(tally.skipped) : QString())
                      + (runId ? QStringLiteral(" (run %1)").arg(*runId) : QString());
    // The next step, where there is one.
    if (runId && !completed)
        runPart += QStringLiteral("; resume with: velocast-cli submit --resume %1").arg(*runId);
    else if (runId && tally.refused + tally.failed > 0)
        runPart += QStringLiteral("; see: velocast-cli history %1 --not-accepted").arg(*runId);
    if (completed)
        Console::err(QStringLiteral("Submitted to %1 pages: %2%3\n").arg(pages).arg(counts(tally), runPart));
    else
        Console::err(QStringLiteral("Stopped after %1 of %2 pages: %3%4\n")
                         .arg(tally.tried())
                         .arg(pages)
                         .arg(counts(tally), runPart));

    // Tested before the counts, so a run cut short without refusals still does not end as a
    // success.
    if (!completed || interrupted)
        return ExitStatus::Interrupted;
    return tally.refused + tally.failed == 0 ? ExitStatus::Success : ExitStatus::Failure;
}
