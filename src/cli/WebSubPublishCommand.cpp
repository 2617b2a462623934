/*
 * Publishes one feed address to a set of hubs, given by option or else discovered from the feed.
 * The arguments are checked before any request, and one signal pipe serves both the discovery and
 * the publishing after it. ChannelRun then drives the publish through a start callback, which also
 * opens the history record.
 */
#include "cli/WebSubPublishCommand.h"

#include "cli/ChannelRun.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SignalPipe.h"
#include "core/announce/ChannelRecorder.h"
#include "core/announce/HubDiscovery.h"
#include "core/announce/WebSubPublish.h"
#include "core/net/WebAddress.h"
#include "core/settings/TransferSettings.h"

#include <memory>

namespace {

const QCommandLineOption HubOption(QStringLiteral("hub"),
                                   QStringLiteral("Publish to this hub, not those the feed names; give it again "
                                                  "for several."),
                                   QStringLiteral("URL"));

} // namespace

WebSubPublishCommand::WebSubPublishCommand()
    : Command(QStringLiteral("websub publish"), QStringLiteral("Tell the feed's hubs that the feed changed."))
{
}

QStringList WebSubPublishCommand::details() const
{
    return {QStringLiteral("Reads the hubs from the feed and its Link headers, unless --hub names them, then posts "
                           "hub.mode=publish and hub.url=FEED to each. Exit status 0 when every hub accepted (2xx).")};
}

QStringList WebSubPublishCommand::examples() const
{
    return {QStringLiteral("velocast-cli websub publish https://www.example.com/feed.xml")};
}

QList<QCommandLineOption> WebSubPublishCommand::options() const
{
    return {HubOption};
}

int WebSubPublishCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    if (parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("websub publish needs the feed's address"));
    const QString feed = parser.positionalArguments().constFirst();
    if (!WebAddress::isWebAddress(feed))
        return usageError(QStringLiteral("the feed's address must begin with http:// or https://"));
    QStringList hubs = parser.values(HubOption);
    // One bad address refuses the whole command, so no hub is told before the others are known to
    // be well formed.
    for (const QString &hub : std::as_const(hubs)) {
        if (!WebAddress::isWebAddress(hub))
            return usageError(QStringLiteral("the hub %1 is not a web address (http:// or https://)").arg(hub));
    }

    WebSubPublish publish(TransferSettings::read(locations));
    SignalPipe signalPipe({SIGINT, SIGTERM});
    if (hubs.isEmpty()) {
        HubDiscovery discovery(publish.transfer(), TransferSettings::read(locations));
        // The lambda holds a reference to discovery, which ends with this block while signalPipe
        // lives on. It is disconnected right after discover() returns, or a later signal would
        // reach a destroyed object.
        const QMetaObject::Connection onSignal = QObject::connect(&signalPipe, &SignalPipe::received,
                                                                  [&discovery](int) { discovery.stop(); });
        const auto found = discovery.discover(feed);
        QObject::disconnect(onSignal);
        // Asked before the result is looked at, so that a stop is reported as Interrupted whatever
        // discover() returned.
        if (discovery.wasStopped()) {
            Console::err(QStringLiteral("Stopped while reading the feed; nothing was published.\n"));
            return ExitStatus::Interrupted;
        }
        if (!found) {
            Console::error(Console::lowerFirst(found.error()));
            return ExitStatus::Failure;
        }
        hubs = found.value();
    }

    // Held by pointer so that the callback below can give it up while the run is under way.
    auto recorder = std::make_unique<ChannelRecorder>(locations.historyFile);
    ChannelRun run(recorder.get(), signalPipe, Listing::Format::Table, false);
    return run.run(
        publish,
        [&]() -> Failure {
            // Started before the record is begun, so a refused publish leaves no entry in the
            // history.
            if (Failure refused = publish.start(feed, hubs))
                return refused;
            AnnouncementStart start;
            start.channel = AnnouncementChannel::WebSub;
            start.frontEnd = FrontEnd::CommandLine;
            // Counts the feed, not the hubs: one feed sent to three hubs is still 1.
            start.addresses = 1;
            // A history that cannot take the record does not stop the publish. The run was given
            // the bare pointer, so it has to be told as well that the recorder is gone.
            if (!recorder->begin(start, hubs, feed)) {
                recorder.reset();
                run.dropRecorder();
            }
            return std::nullopt;
        },
        "hub");
}
