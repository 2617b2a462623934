/*
 * Downloads the engine database, then reads the stored file back to report its size. A download
 * that was not stored ends in Failure; once it is stored, the remaining problems are only written
 * to standard error and the command still succeeds.
 */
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

QStringList UpdateDatabase::details() const
{
    return {QStringLiteral("Downloads the engine database (lot.vl) as the window's update dialog does and keeps it as "
                           "a version; a failed download leaves the old one as it was.")};
}

QStringList UpdateDatabase::examples() const
{
    return {QStringLiteral("velocast-cli update-database")};
}

int UpdateDatabase::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;

    Inet inet;
    const DatabaseDownload::Outcome result = DatabaseDownload::run(locations, inet, &DatabaseCommand::lockWaitNotice);
    if (!result.stored()) {
        Console::error(QStringLiteral("the engine database was not updated: ") + Console::lowerFirst(*result.failure));
        return ExitStatus::Failure;
    }
    // The new list is in place by now, so trouble with its version is told without changing the
    // exit status.
    if (result.versionProblem)
        Console::error(Console::lowerFirst(*result.versionProblem));
    // Counted as a run will read it, so the number is the pages the next submit posts to.
    const std::optional<EngineList> list = LoadEngineList(locations.liveFile);
    // A file that cannot be loaded counts as 0 pages here instead of ending the command.
    const qsizetype pages = list ? list->size() : 0;
    // Without a change to compare, the page count is printed alone.
    if (!result.change) {
        Console::out(QStringLiteral("Engine database updated: %1 pages\n").arg(pages));
        return ExitStatus::Success;
    }
    // With 120 pages loaded, 5 added and 2 removed, this prints "120 pages (+5, -2)".
    Console::out(QStringLiteral("Engine database updated: %1 pages (+%2, -%3)\n")
                     .arg(pages)
                     .arg(result.change->added)
                     .arg(result.change->removed));
    if (result.change->version.hasNoWebAddress())
        Console::error(QStringLiteral("warning: the new engine database holds no web address; a run over it posts to "
                                      "nothing. \"velocast-cli database use\" brings back an earlier one."));
    return ExitStatus::Success;
}
