#include "cli/UpdateDatabase.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "core/submission/EngineList.h"
#include "core/submission/Inet.h"
#include "core/update/DatabaseDownload.h"

UpdateDatabase::UpdateDatabase()
    : Command(QStringLiteral("update-database"), QStringLiteral("Download the engine database."))
{
}

int UpdateDatabase::execute(const QStringList &arguments)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;

    Inet inet;
    const DatabaseDownload::Result result = DatabaseDownload::run(inet);
    if (!result.stored()) {
        Console::err(QStringLiteral("The engine database was not updated. ") + *result.failure + QLatin1Char('\n'));
        return ExitStatus::Failure;
    }
    // Counted as a run will read it, so the number is the pages the next submit posts to.
    const std::optional<EngineList> list = LoadEngineList();
    Console::out(QStringLiteral("Engine database updated: %1 pages\n").arg(list ? list->size() : 0));
    return ExitStatus::Success;
}
