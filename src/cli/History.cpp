/*
 * Reads the run history and prints either the recorded runs or the pages of one run, depending on
 * whether a run number was given. The command line is checked completely before the database is
 * opened, so usage errors do not depend on the history file. Both listings go through
 * HistoryOutput: records are added to it, and finish() has to follow, because the aligned table is
 * held back until then. A small function per listing turns a record's stored values into table
 * cells; CSV and JSON bypass it.
 */
#include "cli/History.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryCells.h"
#include "cli/HistoryOutput.h"
#include "cli/Listing.h"
#include "cli/OutputFormat.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunColumns.h"
#include "core/history/RunHistory.h"
#include "core/history/TargetColumns.h"

namespace {

// The options stand at file scope because options() offers them and execute() looks them up again
// through the same objects.
const QCommandLineOption NotAcceptedOption(QStringLiteral("not-accepted"),
                                           QStringLiteral("Only the pages of RUN that did not accept the record."));
const QCommandLineOption FormatOption = OutputFormat::option(QStringLiteral("a table without it."));
const QCommandLineOption UtcOption(QStringLiteral("utc"),
                                   QStringLiteral("Times in the table in UTC, ISO 8601 (local time without it)."));
const QCommandLineOption WideOption(QStringLiteral("wide"),
                                    QStringLiteral("Whole addresses and errors in the table, however wide."));

// The columns the table shows, in its order, named as CSV and JSON name them; CSV and JSON give
// every exported column of the history's table, as the History window's export does, with the
// stored values.
const QList<Listing::Column> RunTableColumns{
    {QStringLiteral("id"), QStringLiteral("Run"), true},
    {QStringLiteral("started_at"), QStringLiteral("Started"), false},
    {QStringLiteral("kind"), QStringLiteral("Kind"), false},
    {QStringLiteral("parent_run"), QStringLiteral("Of"), true},
    {QStringLiteral("outcome"), QStringLiteral("Outcome"), false},
    {QStringLiteral("pages"), QStringLiteral("Pages"), true},
    {QStringLiteral("accepted"), QStringLiteral("Accepted"), true},
    {QStringLiteral("refused"), QStringLiteral("Refused"), true},
    {QStringLiteral("failed"), QStringLiteral("Failed"), true},
    {QStringLiteral("url"), QStringLiteral("Address"), false},
};

// The result column goes by the name "verdict", but its cell is put together from verdict,
// http_status and error. fitTo() knows columns by these names, so a renamed column has to be
// renamed there too.
const QList<Listing::Column> TargetTableColumns{
    {QStringLiteral("position"), QStringLiteral("Position"), true},
    {QStringLiteral("total_ms"), QStringLiteral("Total ms"), true},
    {QStringLiteral("address"), QStringLiteral("Address"), false},
    {QStringLiteral("verdict"), QStringLiteral("Result"), false},
};

} // namespace

History::History()
    : Command(QStringLiteral("history"), QStringLiteral("List the recorded runs, or the pages of one run."))
{
}

QStringList History::details() const
{
    return {QStringLiteral(
        "Without RUN, lists the recorded runs, newest first; with RUN, the pages that run tried, in their order.")};
}

QStringList History::examples() const
{
    return {QStringLiteral("velocast-cli history"), QStringLiteral("velocast-cli history 12 --not-accepted"),
            QStringLiteral("velocast-cli history --format csv > runs.csv"),
            QStringLiteral("velocast-cli history 12 --wide --utc")};
}

QList<QCommandLineOption> History::options() const
{
    return {NotAcceptedOption, FormatOption, UtcOption, WideOption};
}

int History::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    // The variant holds either an exit status, when the choice already ended the command, or an
    // optional format. The status has to be ruled out first, as std::get<0> throws while the int
    // is held. An empty optional means no format was chosen, hence the table.
    const auto chosen = OutputFormat::chosen(parser, FormatOption, {});
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    const Listing::Format format = std::get<0>(chosen).value_or(Listing::Format::Table);
    const bool utc = parser.isSet(UtcOption);
    const bool wide = parser.isSet(WideOption);
    std::optional<qint64> runId;
    if (!parser.positionalArguments().isEmpty()) {
        bool ok = false;
        runId = parser.positionalArguments().first().toLongLong(&ok);
        // toLongLong() clears ok for "abc" and for a number too large for 64 bits. Zero and
        // negative numbers do convert, so they are turned away by the second test.
        if (!ok || *runId <= 0)
            return usageError(QStringLiteral("not a run number: ") + parser.positionalArguments().first());
    }
    // The filter applies to the pages of a run, so this test has to wait until the RUN argument
    // has been read.
    if (parser.isSet(NotAcceptedOption) && !runId)
        return usageError(QStringLiteral("--not-accepted needs a RUN"));

    const auto database = HistoryDatabase::open(locations.historyFile);
    if (!database) {
        Console::error(QStringLiteral("the run history cannot be opened: ") + database.error());
        return ExitStatus::Failure;
    }
    const RunHistory history(database.value());

    if (!runId) {
        const auto runs = history.runs();
        if (!runs) {
            Console::error(QStringLiteral("the run history cannot be read: ") + runs.error());
            return ExitStatus::Failure;
        }
        // What a person reads: the time without milliseconds, the run this one went on from.
        HistoryOutput<RunRecord> output(format, RunColumns::table(), RunTableColumns, [utc](const QJsonObject &run) {
            // Cells are matched to columns by position: these ten values have to keep the order of
            // RunTableColumns, or they appear under the wrong headings.
            return QList<QJsonValue>{
                run[QStringLiteral("id")],       HistoryCells::time(run[QStringLiteral("started_at")], utc),
                run[QStringLiteral("kind")],     run[QStringLiteral("parent_run")],
                run[QStringLiteral("outcome")],  run[QStringLiteral("pages")],
                run[QStringLiteral("accepted")], run[QStringLiteral("refused")],
                run[QStringLiteral("failed")],   run[QStringLiteral("url")]};
        });
        // On a terminal of 80 columns: which run a resubmit came from and the kind of run go
        // first, then the address, which is mostly the same for every run, when even cut it
        // does not fit beside the counts.
        if (!wide)
            output.fitTo(Listing::PipedWidth, {QStringLiteral("url")},
                         {QStringLiteral("parent_run"), QStringLiteral("kind"), QStringLiteral("url")});
        // The runs come as one list, so a single add() is enough here; the pages of a run below
        // are read in portions.
        output.add(runs.value());
        output.finish();
        return ExitStatus::Success;
    }

    // Two things can be missing: the outer result is empty when the read failed, the inner one
    // when the read worked but no run has this number. They end with different exit statuses.
    const auto run = history.run(*runId);
    if (!run) {
        Console::error(QStringLiteral("the run history cannot be read: ") + run.error());
        return ExitStatus::Failure;
    }
    // A run that is not there is a wrong argument, as an unknown command is.
    if (!run.value()) {
        Console::error(QStringLiteral("there is no run %1 in the history").arg(*runId));
        return ExitStatus::Usage;
    }
    // How each page ended in words; the state's number and the status stay in CSV and JSON.
    HistoryOutput<TargetRecord> output(format, TargetColumns::table(), TargetTableColumns, [](const QJsonObject &page) {
        // Four cells in the order of TargetTableColumns. A page refused with status 404 reads
        // "refused 404 Not Found", while an accepted one shows no status.
        return QList<QJsonValue>{
            page[QStringLiteral("position")], page[QStringLiteral("total_ms")], page[QStringLiteral("address")],
            HistoryCells::result(page[QStringLiteral("verdict")], page[QStringLiteral("http_status")],
                                 page[QStringLiteral("error")])};
    });
    // No columns are named to be left out, so fitting the width rests on shortening the address
    // and the result.
    if (!wide)
        output.fitTo(Listing::PipedWidth, {QStringLiteral("address"), QStringLiteral("verdict")});
    RunHistory::TargetPage page;
    // At most 10000 pages are held per read. CSV and JSON lines are written portion by portion, so
    // a large run need not be in memory at once.
    page.limit = 10000;
    page.onlyNotAccepted = parser.isSet(NotAcceptedOption);
    for (;;) {
        const auto targets = history.targets(*runId, page);
        // A failure on a later portion comes after CSV or JSON rows have gone out, so the exit
        // status is what tells a script that the output is incomplete.
        if (!targets) {
            Console::error(QStringLiteral("the run history cannot be read: ") + targets.error());
            return ExitStatus::Failure;
        }
        output.add(targets.value());
        // A short portion is the last. With 25000 pages the reads give 10000, 10000 and 5000. With
        // exactly 20000 a third read gives none, adds no rows and stops here, so last() below is
        // not called on an empty list.
        if (targets.value().size() < page.limit)
            break;
        // The next read goes on after the last position seen, which relies on the targets coming
        // in ascending position.
        page.afterPosition = targets.value().last().position;
    }
    output.finish();
    return ExitStatus::Success;
}
