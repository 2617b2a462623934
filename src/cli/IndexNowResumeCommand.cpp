/*
 * Takes an announcement number and a key, turns away unusable ones before the announcement is
 * touched, and hands the rest to AnnouncementRun. The callback given to the run takes up the
 * unsent requests: it returns an exit status when there is nothing to carry on, and no value once
 * the announcement is ready.
 */
#include "cli/IndexNowResumeCommand.h"

#include "cli/AnnouncementRun.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IndexNowOptions.h"
#include "cli/OutputFormat.h"
#include "cli/SignalPipe.h"
#include "core/indexnow/IndexNowAnnouncement.h"

namespace {

const QCommandLineOption FormatOption = OutputFormat::option(
    QStringLiteral("a line per answer without it; json ends with one object for the whole."));
const QCommandLineOption JsonOption = OutputFormat::synonym(QStringLiteral("json"));

} // namespace

IndexNowResumeCommand::IndexNowResumeCommand()
    : Command(QStringLiteral("indexnow resume"), QStringLiteral("Send what an announcement left unsent."))
{
}

QStringList IndexNowResumeCommand::details() const
{
    return {QStringLiteral("Sends the requests an announcement left unsent, because --max-wait ended it, it was "
                           "stopped or its process died, to the same services, and records them in the same "
                           "announcement. ID is the number 'indexnow submit' printed.")};
}

QStringList IndexNowResumeCommand::examples() const
{
    return {QStringLiteral("velocast-cli indexnow resume 12")};
}

QList<QCommandLineOption> IndexNowResumeCommand::options() const
{
    return {IndexNowOptions::Key, FormatOption, JsonOption};
}

int IndexNowResumeCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const auto chosen = OutputFormat::chosen(parser, FormatOption, {{&JsonOption, Listing::Format::Json}});
    // The variant holds either an optional format or an exit status; the status is taken out
    // first, so std::get<0> further down cannot throw.
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    bool ok = false;
    // A missing ID reads as an empty text, which fails to convert, so no ID, "abc" and "0" all end
    // in the same usage error, while "12" gives 12.
    const qint64 id = parser.positionalArguments().value(0).toLongLong(&ok);
    if (!ok || id < 1)
        return usageError(QStringLiteral("indexnow resume needs the number of an announcement"));
    // The key location is the announcement's own; only the key may be given.
    IndexNowSettings settings = IndexNowSettings::read(locations);
    if (parser.isSet(IndexNowOptions::Key))
        settings.key = parser.value(IndexNowOptions::Key);
    // Tested after --key is applied, so it covers a key that was never stored as well as an option
    // given empty.
    if (settings.key.isEmpty()) {
        Console::error(IndexNowOptions::noKeyText());
        return ExitStatus::Usage;
    }

    IndexNowAnnouncement announcement(locations, settings);
    SignalPipe signalPipe({SIGINT, SIGTERM});
    // Locals are destroyed in reverse order, so the run goes before the announcement and the
    // signal pipe it was given.
    AnnouncementRun run(announcement, signalPipe, std::get<0>(chosen).value_or(Listing::Format::Table));
    return run.run([&]() -> std::optional<int> {
        const Result<bool> resumed = announcement.resume(id);
        if (!resumed) {
            Console::error(Console::lowerFirst(resumed.error()));
            return ExitStatus::Failure;
        }
        // False is no error: the announcement was already complete, so a script may repeat the
        // command and still get Success.
        if (!resumed.value()) {
            Console::err(QStringLiteral("Announcement %1 has nothing left to send.\n").arg(id));
            return ExitStatus::Success;
        }
        return std::nullopt;
    });
}
