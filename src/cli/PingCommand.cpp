/*
 * Announces a changed site to a list of update services and records the announcement in the
 * history. execute() settles everything that can be wrong with the command line first: the format,
 * the request assembled from switches and saved settings, and the list of services. It then hands
 * the ping to a ChannelRun, whose callback starts the sending and opens the record; the run's
 * result becomes the exit status. A history that cannot be written costs the record, not the ping.
 */
#include "cli/PingCommand.h"

#include "cli/ChannelRun.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SignalPipe.h"
#include "core/announce/ChannelRecorder.h"
#include "core/announce/UpdateServiceList.h"
#include "core/announce/UpdateServicePing.h"
#include "core/announce/UpdateServiceSettings.h"
#include "core/settings/TransferSettings.h"

#include <memory>
#include <variant>

namespace {

const QCommandLineOption NameOption(QStringLiteral("name"),
                                    QStringLiteral("The site's name (as saved in Update Services)."),
                                    QStringLiteral("NAME"));
const QCommandLineOption UrlOption(QStringLiteral("url"), QStringLiteral("The site's address."), QStringLiteral("URL"));
const QCommandLineOption FeedOption(QStringLiteral("feed"), QStringLiteral("The site's feed (as saved)."),
                                    QStringLiteral("URL"));
const QCommandLineOption ChangedPageOption(QStringLiteral("changed-page"),
                                           QStringLiteral("The page that changed (the site's address)."),
                                           QStringLiteral("URL"));
const QCommandLineOption ServicesOption(QStringLiteral("services"),
                                        QStringLiteral("Ping the services in FILE, one a line."),
                                        QStringLiteral("FILE"));

// Only a table or JSON: a handful of rows.
const QCommandLineOption FormatOption(QStringLiteral("format"),
                                      QStringLiteral("table or json (one object per answer); a table"),
                                      QStringLiteral("FORMAT"));

// Accepts fewer forms than Listing knows: csv is a usage error here. The int alternative is the
// exit status that execute() returns unchanged.
std::variant<Listing::Format, int> chosenFormat(const QCommandLineParser &parser)
{
    const QString value = parser.value(FormatOption);
    // Without the switch the value is empty, so isSet() is what separates the default from an
    // empty value given explicitly, which is refused.
    if (!parser.isSet(FormatOption) || value == QLatin1String("table"))
        return Listing::Format::Table;
    if (value == QLatin1String("json"))
        return Listing::Format::Json;
    return Command::usageError(QStringLiteral("--format takes table or json, not '%1'").arg(value));
}

} // namespace

PingCommand::PingCommand()
    : Command(QStringLiteral("ping"), QStringLiteral("Tell the update services that the site changed."))
{
}

QStringList PingCommand::details() const
{
    return {QStringLiteral("Calls weblogUpdates.extendedPing on every update service of the list (the Update "
                           "Services window's, or --services FILE), one after another, and weblogUpdates.ping on a "
                           "service that answers it with a fault. Exit status 0 when every service accepted.")};
}

QStringList PingCommand::examples() const
{
    return {QStringLiteral("velocast-cli ping --name \"My Site\" --url https://www.example.com/"),
            QStringLiteral("velocast-cli ping --url https://example.com/ --feed https://example.com/feed")};
}

QList<QCommandLineOption> PingCommand::options() const
{
    return {NameOption, UrlOption, FeedOption, ChangedPageOption, ServicesOption, FormatOption};
}

int PingCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const auto format = chosenFormat(parser);
    if (const int *status = std::get_if<int>(&format))
        return *status;
    const UpdateServiceSettings saved = UpdateServiceSettings::read(locations);
    PingRequest request;
    // The name and the feed fall back on the saved settings. The address does not, so --url is
    // required, and the changed page stays empty unless given.
    request.name = parser.isSet(NameOption) ? parser.value(NameOption) : saved.siteName;
    request.url = parser.value(UrlOption);
    request.feed = parser.isSet(FeedOption) ? parser.value(FeedOption) : saved.feed;
    request.changedPage = parser.value(ChangedPageOption);
    if (request.url.isEmpty())
        return usageError(QStringLiteral("ping needs the site's address: --url URL"));
    // Tested after the fallback, so a saved name satisfies it, while a name of blanks alone does
    // not, whichever place it came from.
    if (request.name.trimmed().isEmpty())
        return usageError(QStringLiteral("ping needs the site's name: --name NAME"));
    // Comes after the two checks above, so that a missing address or name gets the message naming
    // the switch to use.
    if (const Failure problem = request.problem())
        return usageError(Console::lowerFirst(*problem));
    // The saved list is a default that --services replaces rather than extends. A file that cannot
    // be read ends the command before anything is sent, instead of falling back on the saved list.
    QStringList services = UpdateServiceList::read(locations);
    if (parser.isSet(ServicesOption)) {
        const auto listed = UpdateServiceList::readFile(parser.value(ServicesOption));
        if (!listed) {
            Console::error(Console::lowerFirst(listed.error()));
            return ExitStatus::Usage;
        }
        services = listed.value();
    }

    UpdateServicePing ping(TransferSettings::read(locations));
    // Declared before run, which gets a plain pointer to it: locals are destroyed in reverse
    // order, so run goes first, then the pipe and the recorder. It is held by pointer because the
    // callback below may have to discard it early.
    auto recorder = std::make_unique<ChannelRecorder>(locations.historyFile);
    SignalPipe signalPipe({SIGINT, SIGTERM});
    ChannelRun run(recorder.get(), signalPipe, std::get<Listing::Format>(format), true);
    return run.run(
        ping,
        [&]() -> Failure {
            // Starting comes before recording, so a ping refused here leaves no entry in the
            // history.
            if (Failure refused = ping.start(services, request))
                return refused;
            AnnouncementStart start;
            start.channel = AnnouncementChannel::Ping;
            start.frontEnd = FrontEnd::CommandLine;
            // Without --services the source fields keep the defaults of AnnouncementStart.
            if (parser.isSet(ServicesOption)) {
                start.source = AnnouncementSource::File;
                start.sourceName = parser.value(ServicesOption);
            }
            // A ping announces one address, request.url, however many services are told of it;
            // those are passed to begin() separately.
            start.addresses = 1;
            const auto begun = recorder->begin(start, services, request.url);
            if (!begun) {
                Console::error(
                    QStringLiteral("the ping is sent but not recorded: %1").arg(Console::lowerFirst(begun.error())));
                // The ping is already under way, so it goes on without a record. Both steps are
                // needed: run was given the raw pointer and must not use it once the recorder is
                // gone.
                recorder.reset();
                run.dropRecorder();
            }
            // No failure, even when recording did not work: what counts here is that the ping
            // started.
            return std::nullopt;
        },
        "update service");
}
