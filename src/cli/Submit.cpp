#include "cli/Submit.h"

#include "cli/Console.h"
#include "cli/OutputFormat.h"
#include "cli/SubmitPlan.h"
#include "cli/SubmitSession.h"
#include "core/settings/RunSettings.h"
#include "core/settings/TransferSettings.h"
#include "core/text/TerminalText.h"

#include <array>
#include <utility>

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

// The options that replace one field each, applied after the file in this order.
const std::array<std::pair<const QCommandLineOption *, SiteDetails::Field>, 5> FieldOptions{{
    {&TitleOption, &SiteDetails::title},
    {&UrlOption, &SiteDetails::url},
    {&EmailOption, &SiteDetails::email},
    {&DescriptionOption, &SiteDetails::description},
    {&CategoryOption, &SiteDetails::category},
}};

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

    SubmitPlan::Request request;
    for (const auto &[option, kind] :
         {std::pair{&NotAcceptedOption, RunKind::NotAccepted}, std::pair{&ResumeOption, RunKind::Resume}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        const qint64 runId = parser.value(*option).toLongLong(&ok);
        if (!ok || runId <= 0)
            return usageError(QStringLiteral("not a run number: ") + parser.value(*option));
        request.parent = std::pair{kind, runId};
    }
    const auto chosen = OutputFormat::chosen(parser, FormatOption, {{&JsonOption, Listing::Format::Json}});
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    SubmitSession::Settings session;
    session.format = std::get<0>(chosen);
    session.quiet = parser.isSet(QuietOption);
    session.progress = !session.quiet && !parser.isSet(NoProgressOption);
    std::optional<int> parallel;
    if (parser.isSet(ParallelOption)) {
        parallel = RunSettings::connectionsFrom(parser.value(ParallelOption));
        if (!parallel)
            return usageError(QStringLiteral("--parallel takes a whole number from 1 to 64, not ")
                              + parser.value(ParallelOption));
    }
    request.again = parser.isSet(AgainOption);
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        request.submissionFile = files.first();
    for (const auto &[option, field] : FieldOptions) {
        if (parser.isSet(*option))
            request.replacedFields.append({field, parser.value(*option)});
    }
    if (parser.isSet(DatabaseOption))
        request.database = parser.value(DatabaseOption);

    // The window's order: the settings, then the details, then the pages.
    session.transfer = TransferSettings::read(locations);
    const RunSettings::Read runSettings = RunSettings::read(locations);
    for (const QString &note : runSettings.notes)
        Console::err(TerminalText(note) + QLatin1Char('\n'));
    session.connections = parallel.value_or(runSettings.settings.connections);
    session.ignoreRepostInterval = request.again;
    session.repostIntervalOn = runSettings.settings.repostAfterHours && !request.again;

    auto plan = SubmitPlan::make(request, locations);
    if (const int *status = std::get_if<int>(&plan))
        return *status;
    SubmitSession run(std::get<SubmitPlan>(plan), session, locations);
    const SubmitOutcome outcome = run.run(std::move(std::get<SubmitPlan>(plan).targets));
    return outcome.report(session.format == Listing::Format::Json, session.quiet);
}
