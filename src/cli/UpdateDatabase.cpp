#include "cli/UpdateDatabase.h"

#include "cli/Console.h"
#include "cli/DatabaseCommand.h"
#include "cli/ExitStatus.h"
#include "core/enginelist/EngineList.h"
#include "core/net/Inet.h"
#include "core/versions/DatabaseDownload.h"

UpdateDatabase::UpdateDatabase()
    : Command(QStringLiteral("update-database"), QStringLiteral("Download the engine database."))
{
}

int UpdateDatabase::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;

    Inet inet;
    const DatabaseDownload::Outcome result = DatabaseDownload::run(locations, inet, &DatabaseCommand::lockWaitNotice);
    if (!result.stored()) {
        Console::err(QStringLiteral("The engine database was not updated. ") + *result.failure + QLatin1Char('\n'));
        return ExitStatus::Failure;
    }
    if (result.versionProblem)
        Console::err(*result.versionProblem + QLatin1Char('\n'));
    // Counted as a run will read it, so the number is the pages the next submit posts to.
    const std::optional<EngineList> list = LoadEngineList(locations.liveFile);
    const qsizetype pages = list ? list->size() : 0;
    if (!result.change) {
        Console::out(QStringLiteral("Engine database updated: %1 pages\n").arg(pages));
        return ExitStatus::Success;
    }
    Console::out(QStringLiteral("Engine database updated: %1 pages (+%2, -%3)\n")
                     .arg(pages)
                     .arg(result.change->added)
                     .arg(result.change->removed));
    if (result.change->version.hasNoWebAddress())
        Console::err(QStringLiteral("Warning: the new engine database holds no web address; a run over it posts to "
                                    "nothing. \"velocast-cli database use\" brings back an earlier one.\n"));
    return ExitStatus::Success;
}
