/*
 * Gathers addresses from exactly one source, narrows them on request, and then prints the plan or
 * sends it. The command is a row of gates: option values, settings, key and given addresses are
 * checked first, a sitemap is fetched only when they pass, and the announcement starts last,
 * inside AnnouncementRun. The announcement object collects state along the way, so the order
 * matters: wait limit and services go in before its settings are judged, and addresses before the
 * unchanged ones are dropped. One signal pipe serves both the sitemap reading and the sending.
 */
#include "cli/IndexNowSubmitCommand.h"

#include "cli/AnnouncementRun.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IndexNowOptions.h"
#include "cli/OutputFormat.h"
#include "cli/SignalPipe.h"
#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/IndexNowAnnouncement.h"
#include "core/indexnow/SitemapCollector.h"
#include "core/net/Inet.h"

#include <chrono>

namespace {

const QCommandLineOption FromFileOption(QStringLiteral("from-file"),
                                        QStringLiteral("Announce the addresses in FILE, one a line."),
                                        QStringLiteral("FILE"));
const QCommandLineOption SitemapOption(QStringLiteral("sitemap"),
                                       QStringLiteral("Announce the addresses the sitemap at URL lists."),
                                       QStringLiteral("URL"));
const QCommandLineOption SitemapTimeoutOption(QStringLiteral("sitemap-timeout"),
                                              QStringLiteral("Give up reading the sitemaps after SECONDS in all (%1).")
                                                  .arg(SitemapCollector::DefaultTimeLimit.count()),
                                              QStringLiteral("SECONDS"));

const QCommandLineOption EndpointOption(QStringLiteral("endpoint"),
                                        QStringLiteral("The IndexNow service; give it again for several."),
                                        QStringLiteral("URL"));
const QCommandLineOption ChangedOption(QStringLiteral("changed"),
                                       QStringLiteral("Only addresses no service took yet, or changed since."));
const QCommandLineOption DryRunOption(QStringLiteral("dry-run"),
                                      QStringLiteral("Print what would be sent; send nothing."));
const QCommandLineOption MaxWaitOption(QStringLiteral("max-wait"),
                                       QStringLiteral("Stop instead of retrying past SECONDS in all (600)."),
                                       QStringLiteral("SECONDS"));
const QCommandLineOption FormatOption = OutputFormat::option(
    QStringLiteral("a line per answer without it; json ends with one object for the whole."));
const QCommandLineOption JsonOption = OutputFormat::synonym(QStringLiteral("json"));

// The longest --sitemap-timeout: a week, which the event loop's timers can still count.
constexpr qint64 MaximumSitemapSeconds = 7 * 24 * 3600;

// No value stands for unusable input, not for an absent option, which gives the default. "90"
// gives 90 seconds; "0", "1.5" and "604801", one second over the week, give no value.
std::optional<std::chrono::seconds> sitemapTimeLimit(const QCommandLineParser &parser)
{
    if (!parser.isSet(SitemapTimeoutOption))
        return SitemapCollector::DefaultTimeLimit;
    bool ok = false;
    const qint64 seconds = parser.value(SitemapTimeoutOption).toLongLong(&ok);
    if (!ok || seconds < 1 || seconds > MaximumSitemapSeconds)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

// Works as sitemapTimeLimit does and shares its upper bound, but falls back on the stored limit.
// The range is applied to a given value only; the stored one passes through as it is.
std::optional<std::chrono::seconds> maxWait(const QCommandLineParser &parser, std::chrono::seconds stored)
{
    if (!parser.isSet(MaxWaitOption))
        return stored;
    bool ok = false;
    const qint64 seconds = parser.value(MaxWaitOption).toLongLong(&ok);
    if (!ok || seconds < 1 || seconds > MaximumSitemapSeconds)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

// What a dry run would send: per service and host, a heading and one address a line.
void printPlan(const QStringList &endpoints, const IndexNowBatches &batches)
{
    // Every batch is repeated under every service, as each pair is a request of its own: two
    // services and three batches print six headings, each followed by its addresses.
    for (const QString &endpoint : endpoints) {
        for (const IndexNowBatch &batch : batches.batches()) {
            Console::out(QStringLiteral("# %1 %2 (%3)\n")
                             .arg(endpoint, batch.host)
                             .arg(batch.urlCount == 1 ? QStringLiteral("1 address")
                                                      : QStringLiteral("%1 addresses").arg(batch.urlCount)));
            Console::out(QString::fromUtf8(batch.urlLines));
        }
    }
}

} // namespace

IndexNowSubmitCommand::IndexNowSubmitCommand()
    : Command(QStringLiteral("indexnow submit"), QStringLiteral("Announce addresses to the IndexNow service."))
{
}

QStringList IndexNowSubmitCommand::details() const
{
    return {QStringLiteral("Announces the addresses given, read from --from-file or listed by --sitemap: one request "
                           "per host and per 10,000 addresses.")};
}

QStringList IndexNowSubmitCommand::examples() const
{
    return {QStringLiteral("velocast-cli indexnow submit https://www.example.com/new-page"),
            QStringLiteral("velocast-cli indexnow submit --sitemap https://www.example.com/sitemap.xml")};
}

QList<QCommandLineOption> IndexNowSubmitCommand::options() const
{
    return {FromFileOption, SitemapOption, SitemapTimeoutOption, IndexNowOptions::Key, IndexNowOptions::KeyLocation,
            EndpointOption, ChangedOption, DryRunOption,         MaxWaitOption,        FormatOption,
            JsonOption};
}

int IndexNowSubmitCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    // The pair makes --json count as the json format, so both spellings end in the same value
    // here.
    const auto chosen = OutputFormat::chosen(parser, FormatOption, {{&JsonOption, Listing::Format::Json}});
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    const Listing::Format format = std::get<0>(chosen).value_or(Listing::Format::Table);
    const QStringList given = parser.positionalArguments();
    // Counts kinds of source, not addresses: two addresses alone give 1 and pass, while two
    // addresses with --sitemap give 1 + 0 + 1 = 2 and are refused.
    const int sources = int(!given.isEmpty()) + int(parser.isSet(FromFileOption)) + int(parser.isSet(SitemapOption));
    if (sources == 0)
        return usageError(QStringLiteral("indexnow submit needs addresses, --from-file FILE or --sitemap URL"));
    if (sources > 1)
        return usageError(QStringLiteral("give addresses, --from-file FILE or --sitemap URL, only one of them"));
    // Checked whether or not --sitemap is given, so a bad timeout is refused even where it would
    // have no effect.
    const std::optional<std::chrono::seconds> sitemapLimit = sitemapTimeLimit(parser);
    if (!sitemapLimit)
        return usageError(QStringLiteral("not a number of seconds from 1 to %1: %2")
                              .arg(MaximumSitemapSeconds)
                              .arg(parser.value(SitemapTimeoutOption)));

    // Everything that can be refused is refused before the first byte goes out, the sitemap's
    // request included.
    const IndexNowSettings settings = IndexNowOptions::settings(parser, locations);
    // Needs the settings read just before, because their wait limit applies when --max-wait is
    // absent.
    const std::optional<std::chrono::seconds> waitLimit = maxWait(parser, settings.maxWait);
    if (!waitLimit)
        return usageError(QStringLiteral("not a number of seconds from 1 to %1: %2")
                              .arg(MaximumSitemapSeconds)
                              .arg(parser.value(MaxWaitOption)));
    if (settings.key.isEmpty()) {
        Console::error(IndexNowOptions::noKeyText());
        return ExitStatus::Usage;
    }
    IndexNowAnnouncement announcement(locations, settings);
    announcement.setMaxWait(*waitLimit);
    // The option may be repeated, so all its values are passed on. Without it the announcement
    // keeps the services it already has.
    if (parser.isSet(EndpointOption))
        announcement.setEndpoints(parser.values(EndpointOption));
    // Asked only once the wait limit and the services of this call are in place, so that the
    // values judged are those the call would use.
    if (const auto problem = announcement.settingsProblem()) {
        Console::error(Console::lowerFirst(*problem));
        return ExitStatus::Usage;
    }
    // Ends the call with the usage status, for input that cannot be announced. Failure is kept for
    // work that went wrong, such as a sitemap that could not be read.
    const auto refuse = [](const QString &problem) {
        Console::error(Console::lowerFirst(problem));
        return ExitStatus::Usage;
    };
    // The first address refused ends the whole call. Nothing has been sent by then, so a list with
    // one bad entry is never announced in part.
    for (const QString &address : given) {
        if (const auto problem = announcement.add(address))
            return refuse(*problem);
    }
    if (parser.isSet(FromFileOption)) {
        if (const auto failure = announcement.addFile(parser.value(FromFileOption)))
            return refuse(*failure);
    }
    // The check also runs without --sitemap, on an empty text, and its result is then ignored. It
    // is kept in a variable because the checked address is used again for the fetch and for the
    // announcement's source name.
    const IndexNowAddress sitemap = IndexNowAddress::check(parser.value(SitemapOption));
    if (parser.isSet(SitemapOption) && !sitemap.isUsable()) {
        Console::error(QStringLiteral("sitemap: ") + sitemap.problem);
        return ExitStatus::Usage;
    }

    Inet sitemapTransfer;
    SitemapCollector collector(sitemapTransfer, TransferSettings::read(locations));
    // Tells the signal handler whether there is a sitemap reading to stop. It is true only around
    // collect(), so at other times the handler does nothing.
    bool collecting = false;
    // While the sitemap is read, the first signal gives up reading; AnnouncementRun handles
    // those that come while the requests go out.
    SignalPipe signalPipe({SIGINT, SIGTERM});
    // The handler holds the flag and the collector by reference. Both are declared before the pipe
    // and so outlive it, and the connection ends with the pipe.
    QObject::connect(&signalPipe, &SignalPipe::received, [&](int) {
        if (collecting)
            collector.stop();
    });

    if (parser.isSet(SitemapOption)) {
        collecting = true;
        SitemapCollector::Result collected = collector.collect(sitemap.text(), *sitemapLimit);
        collecting = false;
        // Looked at before the warnings and the error, so that a reading ended by a signal reports
        // Interrupted and not Failure.
        if (collected.stopped) {
            Console::err(QStringLiteral("Stopped while reading the sitemap; nothing was announced.\n"));
            return ExitStatus::Interrupted;
        }
        // Warnings are shown even when an error follows, but alone they do not end the call: the
        // addresses that were found are still announced.
        for (const QString &warning : collected.warnings)
            Console::error(Console::lowerFirst(warning));
        if (!collected.error.isEmpty()) {
            Console::error(Console::lowerFirst(collected.error));
            return ExitStatus::Failure;
        }
        // Addresses and modification times belong together by index. value(i) gives a default
        // value where no time is held for an index, so a shorter list of times does no harm.
        for (qsizetype i = 0; i < collected.addresses.size(); ++i) {
            if (const auto problem = announcement.add(collected.addresses[i], collected.lastModified.value(i)))
                return refuse(*problem);
        }
        collected = {};
    }

    // Catches an empty file or a sitemap that lists nothing. It comes before --changed is applied,
    // so a list that becomes empty because nothing changed is not mistaken for missing input.
    if (announcement.addressCount() == 0)
        return refuse(QStringLiteral("There are no addresses to announce."));
    const bool changedOnly = parser.isSet(ChangedOption);
    if (changedOnly) {
        // Runs ahead of the dry run as well, so that the printed plan and the skipped count show
        // what --changed leaves. If the comparison cannot be made the call ends, rather than
        // announcing everything.
        if (const Failure unreadable = announcement.keepOnlyChanged()) {
            Console::error(Console::lowerFirst(*unreadable));
            return ExitStatus::Failure;
        }
    }
    // A dry run has passed the same gates as a real one: it needs a key, and a sitemap has really
    // been fetched. Only the announcement itself is left out.
    if (parser.isSet(DryRunOption)) {
        const IndexNowBatches &batches = announcement.batches();
        printPlan(announcement.endpoints(), batches);
        // One request per batch and service: three batches for two services make 3 * 2 = 6.
        const qsizetype requests = batches.batches().size() * announcement.endpoints().size();
        Console::err(QStringLiteral("Dry run: %1 would go in %2%3; nothing was sent.\n")
                         .arg(batches.addressCount() == 1 ? QStringLiteral("1 address")
                                                          : QStringLiteral("%1 addresses").arg(batches.addressCount()))
                         .arg(requests == 1 ? QStringLiteral("1 request") : QStringLiteral("%1 requests").arg(requests))
                         .arg(changedOnly ? QStringLiteral(", %1 skipped as unchanged").arg(announcement.skippedCount())
                                          : QString()));
        return ExitStatus::Success;
    }

    // For addresses given as arguments neither branch below applies, and the source fields keep
    // the defaults of AnnouncementStart.
    AnnouncementStart start;
    start.frontEnd = FrontEnd::CommandLine;
    if (parser.isSet(SitemapOption)) {
        start.source = AnnouncementSource::Sitemap;
        start.sourceName = sitemap.text();
    } else if (parser.isSet(FromFileOption)) {
        start.source = AnnouncementSource::File;
        start.sourceName = parser.value(FromFileOption);
    }
    AnnouncementRun run(announcement, signalPipe, format);
    // The announcement starts inside the callback, when the run and its signal handling already
    // exist. A refused start gives the usage status; no value tells the run that the announcement
    // is under way, and what the run returns becomes the exit status of the command.
    return run.run([&]() -> std::optional<int> {
        if (const Failure refused = announcement.start(start)) {
            Console::error(Console::lowerFirst(*refused));
            return ExitStatus::Usage;
        }
        return std::nullopt;
    });
}
