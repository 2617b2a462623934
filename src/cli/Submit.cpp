/*
 * Posts one site's record to a list of pages and reports the results as they come. The details are
 * layered from an earlier run, a submission file and single options, then checked; the pages come
 * from an earlier run or an engine database. From there the work is driven by signals: handlers
 * running in one event loop share local flags and a tally, and decide together when the loop may
 * end. The connections are made before the run starts, since it may end before the loop is
 * entered. What remains after the loop is the closing report and the exit status.
 */
#include "cli/Submit.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JsonLine.h"
#include "cli/OutputFormat.h"
#include "cli/SignalPipe.h"
#include "cli/TerminalView.h"
#include "core/enginelist/EngineList.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunHistory.h"
#include "core/history/TargetVerdict.h"
#include "core/run/SubmissionRun.h"
#include "core/settings/RunSettings.h"
#include "core/settings/TransferSettings.h"
#include "core/site/SiteValidation.h"
#include "core/site/SubmissionFile.h"
#include "core/storage/DatabaseSizeLimit.h"
#include "core/text/TerminalText.h"
#include "core/versions/DatabaseStore.h"
#include "core/workflow/IndexNowOnSubmit.h"
#include "core/workflow/RunRecording.h"
#include "core/workflow/RunTargets.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace {

const QCommandLineOption TitleOption(QStringLiteral("title"), QStringLiteral("Replace the site's title."),
                                     QStringLiteral("T"));
const QCommandLineOption UrlOption(QStringLiteral("url"), QStringLiteral("Replace the site's address."),
                                   QStringLiteral("U"));
const QCommandLineOption EmailOption(QStringLiteral("email"), QStringLiteral("Replace the e-mail address."),
                                     QStringLiteral("E"));
const QCommandLineOption DescriptionOption(QStringLiteral("description"), QStringLiteral("Replace the description."),
                                           QStringLiteral("D"));
const QCommandLineOption CategoryOption(QStringLiteral("category"), QStringLiteral("Replace the category."),
                                        QStringLiteral("C"));
const QCommandLineOption DatabaseOption(QStringLiteral("database"),
                                        QStringLiteral("Post to the pages of this engine database instead of lot.vl."),
                                        QStringLiteral("PATH"));
const QCommandLineOption NotAcceptedOption(QStringLiteral("not-accepted-from"),
                                           QStringLiteral("Post again to the pages run RUN did not get accepted."),
                                           QStringLiteral("RUN"));
const QCommandLineOption ResumeOption(QStringLiteral("resume"),
                                      QStringLiteral("Post to the pages a stopped run RUN never tried."),
                                      QStringLiteral("RUN"));
const QCommandLineOption AgainOption(QStringLiteral("again"),
                                     QStringLiteral("Resume or resubmit a run that was resumed or resubmitted "
                                                    "already, posting to the same pages once more; and post to "
                                                    "pages that accepted the site within the repost interval."));
const QCommandLineOption FormatOption = OutputFormat::option(QStringLiteral("one record per finished page on "
                                                                            "standard output; nothing without it."));
const QCommandLineOption JsonOption = OutputFormat::synonym(QStringLiteral("json"));
const QCommandLineOption ParallelOption(QStringLiteral("parallel"),
                                        QStringLiteral("Post to up to N pages at once, never two on one host "
                                                       "(1 to 64; the setting [run] connections otherwise)."),
                                        QStringLiteral("N"));
const QCommandLineOption QuietOption(QStringLiteral("quiet"),
                                     QStringLiteral("Say only the errors and the last line on standard error."));
const QCommandLineOption NoProgressOption(QStringLiteral("no-progress"), QStringLiteral("Draw no progress line."));

// One finished page, named as the run history's targets table names its columns.
const QList<Listing::Column> PageColumns{
    {QStringLiteral("run"), QStringLiteral("Run"), true},
    {QStringLiteral("position"), QStringLiteral("Position"), true},
    {QStringLiteral("address"), QStringLiteral("Address"), false},
    {QStringLiteral("verdict"), QStringLiteral("Outcome"), false},
    {QStringLiteral("state"), QStringLiteral("State"), true},
    {QStringLiteral("http_status"), QStringLiteral("HTTP"), true},
    {QStringLiteral("error"), QStringLiteral("Error"), false},
    {QStringLiteral("total_ms"), QStringLiteral("Total ms"), true},
};

// The options that replace one field each, applied after the file in this order.
const std::array<std::pair<const QCommandLineOption *, SiteDetails::Field>, 5> FieldOptions{{
    {&TitleOption, &SiteDetails::title},
    {&UrlOption, &SiteDetails::url},
    {&EmailOption, &SiteDetails::email},
    {&DescriptionOption, &SiteDetails::description},
    {&CategoryOption, &SiteDetails::category},
}};

// Counts per verdict for one run. skipped is fed from a signal of its own rather than from the
// finished pages, and stays out of both tried() and text().
struct Tally {
    qint64 accepted = 0;
    qint64 refused = 0;
    qint64 failed = 0;
    qint64 skipped = 0;

    qint64 tried() const { return accepted + refused + failed; }
    QString text() const
    {
        return QStringLiteral("%1 accepted, %2 refused, %3 failed").arg(accepted).arg(refused).arg(failed);
    }
};

// A status of 0 stands for no HTTP answer here. Turning it into an empty value lets the
// classification tell it from a real code and makes the JSON output show null in place of 0.
std::optional<int> optionalHttpStatus(const TransferOutcome &outcome)
{
    return outcome.httpStatus != 0 ? std::optional<int>(outcome.httpStatus) : std::nullopt;
}

// A list given by --database is kept like lot.vl, so that the run can be resumed over it
// after the file has changed. The run goes on either way.
void keepForResume(const DataLocations &locations, const QString &path, const EngineList &list)
{
    auto store = DatabaseStore::open(locations);
    const Failure refused = store ? store.value().keepCopyOf(path, list) : Failure(store.error());
    if (refused)
        Console::error(QStringLiteral("the engine database %1 is not kept, so this run cannot be resumed once it "
                                      "changes: %2")
                           .arg(QDir::toNativeSeparators(path), *refused));
}

} // namespace

Submit::Submit()
    : Command(QStringLiteral("submit"), QStringLiteral("Post the site's record to every page of the engine database."))
{
}

QStringList Submit::details() const
{
    return {QStringLiteral(
        "The site details come from FILE.vlf (a submission file saved by Velocast), then each option replaces its "
        "field. The details are checked as the window checks them; then every page of the engine database gets the "
        "record, one after the other, and the search-engine submission service gets the site's address.")};
}

QStringList Submit::examples() const
{
    return {QStringLiteral("velocast-cli submit mysite.vlf"),
            QStringLiteral("velocast-cli submit mysite.vlf --category Business"),
            QStringLiteral("velocast-cli submit --resume 12"),
            QStringLiteral("velocast-cli submit --not-accepted-from 12 --json")};
}

QList<QCommandLineOption> Submit::options() const
{
    return {TitleOption,    UrlOption,         EmailOption,      DescriptionOption, CategoryOption,
            DatabaseOption, NotAcceptedOption, ResumeOption,     AgainOption,       FormatOption,
            JsonOption,     QuietOption,       NoProgressOption, ParallelOption};
}

// Works in phases: read and check the options, settle details and pages, wire the handlers, run,
// report. Bad input ends in Usage and a missing list in NoDatabase, both before a SubmissionRun
// exists, so such an exit has posted nothing.
int Submit::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    if (parser.isSet(NotAcceptedOption) && parser.isSet(ResumeOption))
        return usageError(QStringLiteral("--not-accepted-from and --resume cannot be used together"));
    if ((parser.isSet(NotAcceptedOption) || parser.isSet(ResumeOption)) && parser.isSet(DatabaseOption))
        return usageError(QStringLiteral("--database cannot be used with --not-accepted-from or --resume: "
                                         "the pages come from the earlier run"));

    std::optional<std::pair<RunKind, qint64>> parent;
    // Reduces the two options to one pair of kind and run number. The check above lets at most one
    // of them be set, so the loop cannot overwrite an earlier value.
    for (const auto &[option, kind] :
         {std::pair{&NotAcceptedOption, RunKind::NotAccepted}, std::pair{&ResumeOption, RunKind::Resume}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        const qint64 runId = parser.value(*option).toLongLong(&ok);
        if (!ok || runId <= 0)
            return usageError(QStringLiteral("not a run number: ") + parser.value(*option));
        parent = std::pair{kind, runId};
    }
    const auto chosen = OutputFormat::chosen(parser, FormatOption, {{&JsonOption, Listing::Format::Json}});
    // Holds either an exit status, when the choice was refused, or the format, which is itself
    // empty when no format was asked for. Testing for int first is what makes the get below valid;
    // std::get would throw otherwise.
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    const std::optional<Listing::Format> format = std::get<0>(chosen);
    const bool json = format == Listing::Format::Json;
    const bool quiet = parser.isSet(QuietOption);
    std::optional<int> parallel;
    if (parser.isSet(ParallelOption)) {
        parallel = RunSettings::connectionsFrom(parser.value(ParallelOption));
        if (!parallel)
            return usageError(QStringLiteral("--parallel takes a whole number from 1 to 64, not ")
                              + parser.value(ParallelOption));
    }

    // The window's order: the settings, then the details, then the pages.
    const TransferSettings settings = TransferSettings::read(locations);
    const RunSettings::Read runSettings = RunSettings::read(locations);
    for (const QString &note : runSettings.notes)
        Console::err(TerminalText(note) + QLatin1Char('\n'));
    const int connections = parallel.value_or(runSettings.settings.connections);

    // Filled in layers, later ones over earlier: the earlier run's details, the file, then single
    // options. With --resume 12 --category Business the category is Business and the other fields
    // are those of run 12.
    SiteDetails details;
    std::optional<EngineList> targets;
    if (parent) {
        const auto database = HistoryDatabase::open(locations.historyFile);
        if (!database) {
            Console::error(QStringLiteral("the run history cannot be opened: ") + database.error());
            return ExitStatus::Failure;
        }
        const RunHistory history(database.value());
        auto plan = parent->first == RunKind::NotAccepted ? RunTargets::notAccepted(history, parent->second)
                                                          : RunTargets::resume(locations, history, parent->second);
        if (!plan) {
            Console::error(Console::lowerFirst(plan.error()));
            return ExitStatus::Usage;
        }
        if (!parser.isSet(AgainOption)) {
            // Two levels of result: an error means the history could not answer, a held text means
            // the repeat needs confirming, and an empty value means go on. --again skips the whole
            // query, so neither the warning nor its error can stop the command then.
            const auto warning = RunTargets::repeatWarning(history, parent->second, parent->first);
            if (!warning) {
                Console::error(Console::lowerFirst(warning.error()));
                return ExitStatus::Failure;
            }
            if (warning.value()) {
                Console::error(Console::lowerFirst(*warning.value())
                               + QStringLiteral("\nGive --again to do it anyway."));
                return ExitStatus::Usage;
            }
        }
        details = plan.value().details;
        targets = std::move(plan.value().targets);
    }

    // A file may also be given with --resume or --not-accepted-from; it is then applied over the
    // earlier run's details and does not change the pages.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty()) {
        const SubmissionFileLines file = LoadSubmissionFile(files.first());
        if (file.error) {
            Console::error(*file.error);
            return ExitStatus::Usage;
        }
        details.setFromFileLines(file.lines);
    }
    // Only options that were given are applied, so one with an empty value clears its field while
    // a missing one leaves it as it was.
    for (const auto &[option, field] : FieldOptions) {
        if (parser.isSet(*option))
            details.*field = parser.value(*option);
    }
    // Checked once all layers are in, so a bad field in the file can be put right by an option,
    // and an earlier run's details face the same test.
    if (const auto problem = ValidateDetails(details)) {
        Console::error(*problem);
        return ExitStatus::Usage;
    }

    if (!parent) {
        const QString path = parser.isSet(DatabaseOption) ? parser.value(DatabaseOption) : locations.liveFile;
        targets = LoadEngineList(path);
        // A list that did not load is looked at again just to choose the message: a regular file
        // over the size limit does exist, so calling it missing or empty would mislead. Both
        // messages end in NoDatabase.
        if (!targets && QFileInfo(path).isFile() && QFileInfo(path).size() > MaximumDatabaseBytes) {
            Console::error(QStringLiteral("the engine database %1; it is not read, so there is nowhere to submit "
                                          "your site.")
                               .arg(EngineList::unreadable(path)));
            return ExitStatus::NoDatabase;
        }
        // Covers both no list and a list without pages, so on this path the run starts with at
        // least one page.
        if (!targets || targets->isEmpty()) {
            Console::error(
                QStringLiteral("the engine database %1 is missing or empty, so there is nowhere to submit "
                               "your site.\nRun \"velocast-cli update-database\" to download it, then submit "
                               "again.\nOr import a list of your own with \"velocast-cli database import "
                               "FILE\".")
                    .arg(QDir::toNativeSeparators(path)));
            return ExitStatus::NoDatabase;
        }
        if (parser.isSet(DatabaseOption))
            keepForResume(locations, path, *targets);
    }

    TerminalView view(details);
    view.setQuiet(quiet);
    ProgressLine &progress = view.progressLine();
    if (quiet || parser.isSet(NoProgressOption))
        progress.disable();
    std::optional<Listing> listing;
    if (format)
        listing.emplace(*format, PageColumns);

    SubmissionRun run(view, locations);
    // The page being posted to, for the progress line and the stop notice.
    QString currentAddress;
    // Takes an index counted from 0, while the run's signals count positions from 1. An index past
    // the last page gives an empty address in place of an out-of-range access, which happens when
    // the last page finishes.
    const auto showAddressAt = [&](qsizetype index) {
        currentAddress = index < run.targets().size() ? run.targets().at(index) : QString();
        progress.setAddress(currentAddress);
    };
    // A person at a terminal or a cron job has no use for the window's pauses.
    run.setPauseInterval(0ms);
    // Ctrl+C on the last page is a stop like on any other: no search-engine request follows.
    run.setStopBeforeClosing(true);
    run.setConnections(connections);
    RunRecording recording(run, FrontEnd::CommandLine, locations);
    if (parent)
        recording.setNextRun(parent->first, parent->second);
    // Used only for the last line, which names the skipped pages when the interval applies.
    // --again turns it off here and in the recording together, so the two agree.
    const bool repostIntervalOn = runSettings.settings.repostAfterHours && !parser.isSet(AgainOption);
    if (parser.isSet(AgainOption))
        recording.setNextRunIgnoresRepostInterval();
    // Turns false only when the history fails with no run number given yet. From then on the run
    // is reported without a number, which also drops the hints to resume it or look it up.
    bool historyAvailable = true;
    QObject::connect(&recording, &RunRecording::historyUnavailable, [&](const QString &reason) {
        progress.erase();
        if (recording.runId()) {
            Console::error(QStringLiteral("the run history cannot take the pages of this run now; they are tried again "
                                          "every second and at the end: ")
                           + reason);
            return;
        }
        historyAvailable = false;
        Console::error(QStringLiteral("the run history is unavailable, so this run is not recorded: ") + reason);
    });
    QObject::connect(&recording, &RunRecording::targetsUnrecorded, [&](qint64 runId, qint64 targets) {
        progress.erase();
        Console::error(QStringLiteral("the run history could not record %1 of the pages run %2 tried; the run is "
                                      "marked so, and it cannot be resumed")
                           .arg(targets)
                           .arg(runId));
    });
    const auto runIdJson = [&] { return JsonLine::orNull(historyAvailable ? recording.runId() : std::nullopt); };

    QEventLoop loop;
    Tally tally;
    QObject::connect(&run, &SubmissionRun::targetSkipped, [&] { ++tally.skipped; });
    // By the first signal, or by standard output going away.
    bool stopRequested = false;
    // The three flags differ: ended says the run itself is over, completed that it was not
    // stopped, and interrupted that the wait for later answers was given up. A run can be
    // completed and interrupted at once.
    bool ended = false;
    bool completed = false;
    bool interrupted = false;
    std::optional<TransferOutcome> searchEngines;
    // Sent after the search-engine answer when the IndexNow settings ask for it.
    IndexNowOnSubmit &indexNow = recording.indexNow();
    std::optional<IndexNowOnSubmit::Outcome> indexNowOutcome;
    // Limits each wait after the run to the request time-out plus 5 s: a time-out of 60 gives 65
    // s, and a setting of 0 or less counts as 300 and gives 305 s.
    QTimer answerBound;
    answerBound.setSingleShot(true);
    // How long one request may take at most.
    const int answerSeconds = settings.timeoutSeconds > 0 ? settings.timeoutSeconds : 300;
    // The update-service pings and feed publishes the settings ask for follow the same way.
    ChannelsOnSubmit &channels = recording.channels();
    QStringList channelSummary;
    // True only for a completed run: a stopped one waits for nothing more. IndexNow and the
    // channels follow the search-engine answer, so as long as that answer is absent the wait goes
    // on whatever the other two say.
    const auto answersAwaited = [&] {
        return completed && (!searchEngines || indexNow.isPending() || channels.isPending());
    };
    // Called at the run's end and at each answer after it.
    const auto waitOrQuit = [&] {
        // quit has no effect on a loop that is not yet running, so an end reached inside run.start
        // is caught by the test ahead of exec instead.
        if (!answersAwaited()) {
            loop.quit();
            return;
        }
        // Each request ends by its own time-out; the bound, started afresh for each answer
        // awaited, is there for a transfer that would never report, so the command cannot
        // hang in a cron job.
        answerBound.start(std::chrono::seconds(answerSeconds) + 5s);
    };

    QObject::connect(&run, &SubmissionRun::started, [&](qsizetype) { showAddressAt(0); });
    // With several pages out, the line shows the one most recently started.
    if (connections > 1)
        QObject::connect(&run, &SubmissionRun::targetStarted, [&](qsizetype position) { showAddressAt(position - 1); });
    QObject::connect(
        &run, &SubmissionRun::targetFinished,
        [&](qsizetype position, const QString &address, const TransferOutcome &outcome) {
            const std::optional<int> status = optionalHttpStatus(outcome);
            // The verdict decides which count grows, and the exit status later rests on these
            // counts. Skipped adds nothing here, as targetSkipped already counts it.
            const TargetVerdict verdict = TargetVerdicts::classify(outcome.state, status);
            switch (verdict) {
            case TargetVerdict::Accepted: ++tally.accepted; break;
            case TargetVerdict::Refused: ++tally.refused; break;
            case TargetVerdict::Failed: ++tally.failed; break;
            case TargetVerdict::Skipped: break;
            }
            progress.setTally(tally.accepted, tally.refused, tally.failed);
            // With one connection the next page follows directly. position counts from 1, so used
            // as an index it means that next page: after page 3 of 10 it shows index 3, the fourth
            // page, and after page 10 an empty address.
            if (connections == 1)
                showAddressAt(position);
            if (!listing)
                return;
            // The values have to keep the order of PageColumns, from run to total_ms, as they
            // carry no names of their own. An empty error text becomes null.
            listing->add({runIdJson(), qint64(position), address, TargetVerdicts::text(verdict), outcome.state,
                          JsonLine::orNull(status),
                          outcome.errorText.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(outcome.errorText),
                          outcome.times.total});
            // Nobody reads the results any more (`| head -1`): a stop, as by Ctrl+C.
            if (Console::outputFailure() && !stopRequested) {
                // Setting the flag makes a later Ctrl+C during the run count as the second one,
                // which cancels the request under way, and keeps further finished pages from
                // calling Stop again.
                stopRequested = true;
                run.Stop();
            }
        });
    QObject::connect(&run, &SubmissionRun::searchEnginesFinished, [&](const TransferOutcome &outcome) {
        searchEngines = outcome;
        if (ended)
            waitOrQuit();
    });
    QObject::connect(&indexNow, &IndexNowOnSubmit::finished, [&](const IndexNowOnSubmit::Outcome &outcome) {
        indexNowOutcome = outcome;
        // Without a search-engine answer the wait must go on anyway, so nothing is decided here
        // and a bound already running is left as it is.
        if (ended && searchEngines)
            waitOrQuit();
    });
    QObject::connect(&channels, &ChannelsOnSubmit::finished, [&](const QStringList &summary) {
        channelSummary = summary;
        if (ended && searchEngines)
            waitOrQuit();
    });
    QObject::connect(&run, &SubmissionRun::ended, [&](bool runCompleted) {
        ended = true;
        completed = runCompleted;
        waitOrQuit();
    });
    // If the bound runs out before the search-engine answer, searchEngines stays empty and shows
    // as null in the JSON record; the exit status is not changed by it.
    QObject::connect(&answerBound, &QTimer::timeout, &loop, &QEventLoop::quit);

    // The first signal is STOP!: the page being posted to gets its answer, nothing further is
    // sent. A second one gives up that request at once; after the run, one gives up waiting
    // for the search-engine service and IndexNow.
    SignalPipe signalPipe({SIGINT, SIGTERM});
    QObject::connect(&signalPipe, &SignalPipe::received, [&](int) {
        if (run.isRunning()) {
            // exchange returns the old value and sets the new one, so the first stop request takes
            // this branch and each later signal during the run cancels the request.
            if (!std::exchange(stopRequested, true)) {
                run.Stop();
                // The wait that follows can be long; a person must know what for, and the way out.
                if (!quiet) {
                    progress.erase();
                    const QString host = QUrl(currentAddress).host();
                    Console::err(
                        QStringLiteral("Stopping: waiting for %1 (up to %2 s); press Ctrl+C again to give up now\n")
                            .arg(host.isEmpty() ? currentAddress : host)
                            .arg(answerSeconds));
                }
            } else
                run.Inet1().Cancel();
        } else if (ended && answersAwaited()) {
            // Makes the exit status Interrupted although the run itself completed.
            interrupted = true;
            // First, so that the search-engine answer the cancel brings sends nothing more.
            indexNow.stop();
            channels.stop();
            run.Inet2().Cancel();
        }
    });

    // The list is moved into the run, so targets must not be read after this; the handlers and the
    // report use run.targets() and PageCount().
    run.start(details, std::move(*targets), settings);
    // If the run ended during start and awaits nothing, no later signal would be left to quit the
    // loop, so exec is skipped.
    if (!ended || answersAwaited())
        loop.exec();
    progress.erase();
    if (listing)
        listing->finish();

    const qint64 pages = run.PageCount();
    std::optional<qint64> runId;
    if (historyAvailable)
        runId = recording.runId();
    // Written even under --quiet. search_engines_status is null both when no answer came and when
    // the answer had no HTTP status.
    if (json) {
        Console::data(
            JsonLine()
                .add(QStringLiteral("run"), JsonLine::orNull(runId))
                .add(QStringLiteral("outcome"), completed ? QStringLiteral("completed") : QStringLiteral("stopped"))
                .add(QStringLiteral("pages"), pages)
                .add(QStringLiteral("accepted"), tally.accepted)
                .add(QStringLiteral("refused"), tally.refused)
                .add(QStringLiteral("failed"), tally.failed)
                .add(QStringLiteral("search_engines_status"),
                     JsonLine::orNull(searchEngines ? optionalHttpStatus(*searchEngines) : std::nullopt))
                .text());
    }
    // Before the run's line, which stays the last.
    if (indexNowOutcome && !quiet)
        Console::err(QStringLiteral("IndexNow: ") + indexNowOutcome->text + QLatin1Char('\n'));
    for (const QString &line : std::as_const(channelSummary)) {
        if (!quiet)
            Console::err(line + QLatin1Char('\n'));
    }
    // For run 12, stopped with 4 pages skipped, this becomes ", 4 skipped (run 12); resume with:
    // velocast-cli submit --resume 12". Without a run number only the skipped part can appear.
    QString runPart = (repostIntervalOn ? QStringLiteral(", %1 skipped").arg(tally.skipped) : QString())
                      + (runId ? QStringLiteral(" (run %1)").arg(*runId) : QString());
    // The next step, where there is one.
    if (runId && !completed)
        runPart += QStringLiteral("; resume with: velocast-cli submit --resume %1").arg(*runId);
    else if (runId && tally.refused + tally.failed > 0)
        runPart += QStringLiteral("; see: velocast-cli history %1 --not-accepted").arg(*runId);
    // The counts and runPart go in through one two-argument arg call, which fills both places in a
    // single pass, so a percent sign in the first text is not taken for a marker.
    if (completed)
        Console::err(QStringLiteral("Submitted to %1 pages: %2%3\n").arg(pages).arg(tally.text(), runPart));
    else
        Console::err(QStringLiteral("Stopped after %1 of %2 pages: %3%4\n")
                         .arg(tally.tried())
                         .arg(pages)
                         .arg(tally.text(), runPart));

    // A stopped run and a given-up wait both count as Interrupted, ahead of the tally, so a script
    // does not take a partial run for a success.
    if (!completed || interrupted)
        return ExitStatus::Interrupted;
    // Skipped pages do not spoil a success; one refused or failed page does.
    return tally.refused + tally.failed == 0 ? ExitStatus::Success : ExitStatus::Failure;
}
