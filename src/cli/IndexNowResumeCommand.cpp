#include "cli/IndexNowResumeCommand.h"

#include "cli/AnnouncementRun.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IndexNowOptions.h"
#include "cli/SignalPipe.h"
#include "core/history/AnnouncementQueries.h"
#include "core/history/HistoryDatabase.h"
#include "core/indexnow/AnnouncementRecorder.h"
#include "core/indexnow/IndexNowSubmission.h"

#include <QMap>
#include <QSet>

namespace {

const QCommandLineOption JsonOption(QStringLiteral("json"),
                                    QStringLiteral("One JSON object per line on standard output."));

struct Unsent {
    QString keyLocation;
    QList<AnnouncementQueries::Unsent> addresses;
};

// What the announcement left unsent; the reason for the user when it cannot be resumed.
Result<Unsent> unsentOf(const DataLocations &locations, qint64 id)
{
    const auto opened = HistoryDatabase::open(locations.historyFile);
    if (!opened)
        return Result<Unsent>::failure(opened.error());
    const QSqlDatabase database = opened.value()->connection();
    const auto found = AnnouncementQueries::announcement(database, id);
    if (!found)
        return Result<Unsent>::failure(found.error());
    if (!found.value())
        return Result<Unsent>::failure(QStringLiteral("There is no announcement %1.").arg(id));
    if (found.value()->outcome == QLatin1String("running"))
        return Result<Unsent>::failure(QStringLiteral("Announcement %1 is still running.").arg(id));
    auto addresses = AnnouncementQueries::unsent(database, id);
    if (!addresses)
        return Result<Unsent>::failure(addresses.error());
    return Unsent{found.value()->keyLocation, std::move(addresses.value())};
}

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
    return {IndexNowOptions::Key, JsonOption};
}

int IndexNowResumeCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    bool ok = false;
    const qint64 id = parser.positionalArguments().value(0).toLongLong(&ok);
    if (!ok || id < 1)
        return usageError(QStringLiteral("indexnow resume needs the number of an announcement"));
    // The key location is the announcement's own; only the key may be given.
    IndexNowSettings settings = IndexNowSettings::read(locations);
    if (parser.isSet(IndexNowOptions::Key))
        settings.key = parser.value(IndexNowOptions::Key);
    if (settings.key.isEmpty()) {
        Console::error(IndexNowOptions::noKeyText());
        return ExitStatus::Usage;
    }
    const auto unsent = unsentOf(locations, id);
    if (!unsent) {
        Console::error(Console::lowerFirst(unsent.error()));
        return ExitStatus::Failure;
    }

    // The requests as the announcement would have sent them: per service, its batches.
    QMap<QString, IndexNowBatches> perEndpoint;
    for (const AnnouncementQueries::Unsent &address : unsent.value().addresses) {
        auto batches = perEndpoint.find(address.endpoint);
        if (batches == perEndpoint.end())
            batches = perEndpoint.insert(address.endpoint, IndexNowBatches(settings.key, unsent.value().keyLocation));
        if (const Failure problem = batches->add(address.address)) {
            Console::error(Console::lowerFirst(*problem));
            return ExitStatus::Failure;
        }
    }
    QList<IndexNowSubmission::Send> sends;
    QSet<QString> addresses;
    for (auto batches = perEndpoint.cbegin(); batches != perEndpoint.cend(); ++batches) {
        for (const IndexNowBatch &batch : batches->batches())
            sends.append({batches.key(), batch});
    }
    for (const AnnouncementQueries::Unsent &address : unsent.value().addresses)
        addresses.insert(address.address);
    if (sends.isEmpty()) {
        Console::err(QStringLiteral("Announcement %1 has nothing left to send.\n").arg(id));
        return ExitStatus::Success;
    }

    AnnouncementRecorder recorder(locations.historyFile);
    if (const Failure refused = recorder.resume(id)) {
        Console::error(Console::lowerFirst(*refused));
        return ExitStatus::Failure;
    }
    IndexNowSubmission submission(TransferSettings::read(locations));
    submission.setRetryPolicy(IndexNowRetryPolicy(settings.retrySecond));
    submission.setMaxWait(settings.maxWait);
    SignalPipe signalPipe({SIGINT, SIGTERM});
    AnnouncementRun run(submission, &recorder, signalPipe, parser.isSet(JsonOption));
    const AnnouncementRun::Counts counts{addresses.size(), 0, false, perEndpoint.size() > 1};
    return run.run([&] { return submission.start(settings.key, sends); }, counts);
}
