#include "cli/History.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JsonLine.h"
#include "cli/Listing.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/HistoryTime.h"
#include "core/history/RunHistory.h"

namespace {

const QCommandLineOption NotAcceptedOption(QStringLiteral("not-accepted"),
                                           QStringLiteral("Only the pages of RUN that did not accept the record."));
const QCommandLineOption FormatOption(QStringLiteral("format"), QStringLiteral("table (the default), csv or json."),
                                      QStringLiteral("FORMAT"), QStringLiteral("table"));

// Run columns in the table's order; the rest of the runs table follows for CSV and JSON.
const QList<Listing::Column> RunColumns{
    {QStringLiteral("id"), QStringLiteral("Run"), true},
    {QStringLiteral("started_at"), QStringLiteral("Started"), false},
    {QStringLiteral("outcome"), QStringLiteral("Outcome"), false},
    {QStringLiteral("pages"), QStringLiteral("Pages"), true},
    {QStringLiteral("accepted"), QStringLiteral("Accepted"), true},
    {QStringLiteral("refused"), QStringLiteral("Refused"), true},
    {QStringLiteral("failed"), QStringLiteral("Failed"), true},
    {QStringLiteral("front_end"), QStringLiteral("Front end"), false},
    {QStringLiteral("url"), QStringLiteral("Address"), false},
    {QStringLiteral("ended_at"), {}, false},
    {QStringLiteral("kind"), {}, false},
    {QStringLiteral("parent_run"), {}, false},
    {QStringLiteral("title"), {}, false},
    {QStringLiteral("email"), {}, false},
    {QStringLiteral("category"), {}, false},
    {QStringLiteral("description"), {}, false},
    {QStringLiteral("database_sha256"), {}, false},
    {QStringLiteral("search_engines_status"), {}, false},
    {QStringLiteral("search_engines_error"), {}, false},
    {QStringLiteral("indexnow_status"), {}, false},
    {QStringLiteral("indexnow_error"), {}, false},
};

// The targets table's columns and the verdict the History window shows beside them.
const QList<Listing::Column> TargetColumns{
    {QStringLiteral("position"), QStringLiteral("Position"), true},
    {QStringLiteral("verdict"), QStringLiteral("Outcome"), false},
    {QStringLiteral("state"), QStringLiteral("State"), true},
    {QStringLiteral("http_status"), QStringLiteral("HTTP"), true},
    {QStringLiteral("total_ms"), QStringLiteral("Total ms"), true},
    {QStringLiteral("address"), QStringLiteral("Address"), false},
    {QStringLiteral("error"), QStringLiteral("Error"), false},
    {QStringLiteral("started_at"), {}, false},
    {QStringLiteral("name_lookup_ms"), {}, false},
    {QStringLiteral("connect_ms"), {}, false},
    {QStringLiteral("tls_ms"), {}, false},
    {QStringLiteral("first_byte_ms"), {}, false},
    {QStringLiteral("bytes_received"), {}, false},
    {QStringLiteral("answer_excerpt"), {}, false},
};

// The history stores "no answer" as NULL; an empty text reads the same way here.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue timeOrNull(const std::optional<QDateTime> &time)
{
    return time && time->isValid() ? QJsonValue(HistoryTime::text(*time)) : QJsonValue(QJsonValue::Null);
}

QList<QJsonValue> runRow(const RunRecord &run)
{
    return {
        run.id,
        timeOrNull(run.startedAt),
        RunVocabulary::text(run.outcome),
        run.start.pages,
        run.accepted,
        run.refused,
        run.failed,
        RunVocabulary::text(run.start.frontEnd),
        run.start.url,
        timeOrNull(run.endedAt),
        RunVocabulary::text(run.start.kind),
        JsonLine::orNull(run.start.parentRun),
        run.start.title,
        run.start.email,
        run.start.category,
        run.start.description,
        textOrNull(run.start.databaseSha256),
        JsonLine::orNull(run.searchEnginesStatus),
        textOrNull(run.searchEnginesError),
        JsonLine::orNull(run.indexNowStatus),
        textOrNull(run.indexNowError),
    };
}

QList<QJsonValue> targetRow(const TargetRecord &target)
{
    return {
        target.position,
        TargetVerdicts::text(target.verdict()),
        JsonLine::orNull(target.state),
        JsonLine::orNull(target.httpStatus),
        JsonLine::orNull(target.totalMs),
        target.address,
        textOrNull(target.error),
        timeOrNull(target.startedAt),
        JsonLine::orNull(target.nameLookupMs),
        JsonLine::orNull(target.connectMs),
        JsonLine::orNull(target.tlsMs),
        JsonLine::orNull(target.firstByteMs),
        JsonLine::orNull(target.bytesReceived),
        textOrNull(target.answerExcerpt),
    };
}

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
            QStringLiteral("velocast-cli history --format csv > runs.csv")};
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
        Listing listing(*format, RunColumns);
        for (const RunRecord &run : runs.value())
            listing.add(runRow(run));
        listing.finish();
        return ExitStatus::Success;
    }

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
    Listing listing(*format, TargetColumns);
    RunHistory::TargetPage page;
    page.limit = 10000;
    page.onlyNotAccepted = parser.isSet(NotAcceptedOption);
    for (;;) {
        const auto targets = history.targets(*runId, page);
        if (!targets) {
            Console::error(QStringLiteral("the run history cannot be read: ") + targets.error());
            return ExitStatus::Failure;
        }
        for (const TargetRecord &target : targets.value())
            listing.add(targetRow(target));
        if (targets.value().size() < page.limit)
            break;
        page.afterPosition = targets.value().last().position;
    }
    listing.finish();
    return ExitStatus::Success;
}
