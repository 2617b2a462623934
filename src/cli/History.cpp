#include "cli/History.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryOutput.h"
#include "cli/Listing.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunColumns.h"
#include "core/history/RunHistory.h"
#include "core/history/TargetColumns.h"

namespace {

const QCommandLineOption NotAcceptedOption(QStringLiteral("not-accepted"),
                                           QStringLiteral("Only the pages that did not accept the record."));
const QCommandLineOption FormatOption(QStringLiteral("format"), QStringLiteral("table, csv or json."),
                                      QStringLiteral("FORMAT"), QStringLiteral("table"));

// The columns the table shows, in its order; CSV and JSON give every exported column of the
// history's table, as the History window's export does.
const QList<Listing::Column> RunTableColumns{
    {QStringLiteral("id"), QStringLiteral("Run"), true},
    {QStringLiteral("started_at"), QStringLiteral("Started"), false},
    {QStringLiteral("outcome"), QStringLiteral("Outcome"), false},
    {QStringLiteral("pages"), QStringLiteral("Pages"), true},
    {QStringLiteral("accepted"), QStringLiteral("Accepted"), true},
    {QStringLiteral("refused"), QStringLiteral("Refused"), true},
    {QStringLiteral("failed"), QStringLiteral("Failed"), true},
    {QStringLiteral("front_end"), QStringLiteral("Front end"), false},
    {QStringLiteral("url"), QStringLiteral("Address"), false},
};

const QList<Listing::Column> TargetTableColumns{
    {QStringLiteral("position"), QStringLiteral("Position"), true},
    {QStringLiteral("verdict"), QStringLiteral("Outcome"), false},
    {QStringLiteral("state"), QStringLiteral("State"), true},
    {QStringLiteral("http_status"), QStringLiteral("HTTP"), true},
    {QStringLiteral("total_ms"), QStringLiteral("Total ms"), true},
    {QStringLiteral("address"), QStringLiteral("Address"), false},
    {QStringLiteral("error"), QStringLiteral("Error"), false},
};

} // namespace

History::History()
    : Command(QStringLiteral("history"), QStringLiteral("List the recorded runs, or the pages of one run."))
{
}

QList<QCommandLineOption> History::options() const
{
    return {NotAcceptedOption, FormatOption};
}

int History::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const std::optional<Listing::Format> format = Listing::formatFromText(parser.value(FormatOption));
    if (!format)
        return usageError(QStringLiteral("unknown format: ") + parser.value(FormatOption));
    std::optional<qint64> runId;
    if (!parser.positionalArguments().isEmpty()) {
        bool ok = false;
        runId = parser.positionalArguments().first().toLongLong(&ok);
        if (!ok || *runId <= 0)
            return usageError(QStringLiteral("not a run number: ") + parser.positionalArguments().first());
    }
    if (parser.isSet(NotAcceptedOption) && !runId)
        return usageError(QStringLiteral("--not-accepted needs a RUN"));

    const auto database = HistoryDatabase::open(locations.historyFile);
    if (!database) {
        Console::err(QStringLiteral("The run history cannot be opened: ") + database.error() + QLatin1Char('\n'));
        return ExitStatus::Failure;
    }
    const RunHistory history(database.value());

    if (!runId) {
        const auto runs = history.runs();
        if (!runs) {
            Console::err(QStringLiteral("The run history cannot be read: ") + runs.error() + QLatin1Char('\n'));
            return ExitStatus::Failure;
        }
        HistoryOutput<RunRecord> output(*format, RunColumns::table(), RunTableColumns);
        output.add(runs.value());
        output.finish();
        return ExitStatus::Success;
    }

    const auto run = history.run(*runId);
    if (!run) {
        Console::err(QStringLiteral("The run history cannot be read: ") + run.error() + QLatin1Char('\n'));
        return ExitStatus::Failure;
    }
    // A run that is not there is a wrong argument, as an unknown command is.
    if (!run.value()) {
        Console::err(QStringLiteral("There is no run %1 in the history.\n").arg(*runId));
        return ExitStatus::Usage;
    }
    HistoryOutput<TargetRecord> output(*format, TargetColumns::table(), TargetTableColumns);
    RunHistory::TargetPage page;
    page.limit = 10000;
    page.onlyNotAccepted = parser.isSet(NotAcceptedOption);
    for (;;) {
        const auto targets = history.targets(*runId, page);
        if (!targets) {
            Console::err(QStringLiteral("The run history cannot be read: ") + targets.error() + QLatin1Char('\n'));
            return ExitStatus::Failure;
        }
        output.add(targets.value());
        if (targets.value().size() < page.limit)
            break;
        page.afterPosition = targets.value().last().position;
    }
    output.finish();
    return ExitStatus::Success;
}
