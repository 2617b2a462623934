#include "cli/Database.h"

#include "cli/Console.h"
#include "cli/DiffVersions.h"
#include "cli/ExitStatus.h"
#include "cli/ExportDatabase.h"
#include "cli/ImportDatabase.h"
#include "cli/ListVersions.h"
#include "cli/PruneDatabase.h"
#include "cli/UseVersion.h"

#include <algorithm>

Database::Database()
    : Command(QStringLiteral("database"), QStringLiteral("The engine database's versions."))
{
}

const std::vector<std::unique_ptr<Command>> &Database::subCommands()
{
    static const std::vector<std::unique_ptr<Command>> all = [] {
        std::vector<std::unique_ptr<Command>> list;
        list.push_back(std::make_unique<ListVersions>());
        list.push_back(std::make_unique<DiffVersions>());
        list.push_back(std::make_unique<UseVersion>());
        list.push_back(std::make_unique<PruneDatabase>());
        list.push_back(std::make_unique<ImportDatabase>());
        list.push_back(std::make_unique<ExportDatabase>());
        return list;
    }();
    return all;
}

int Database::execute(const QStringList &arguments, const DataLocations &locations)
{
    const QString wanted = arguments.value(1);
    if (wanted == QLatin1String("--help") || wanted == QLatin1String("-h")) {
        Console::out(usage());
        return ExitStatus::Success;
    }
    if (wanted.isEmpty())
        return usageError(QStringLiteral("database needs a sub-command: list, diff, use, prune, import or export"));
    const auto &all = subCommands();
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto &command) {
        return command->name() == QStringLiteral("database ") + wanted;
    });
    if (found == all.end())
        return usageError(QStringLiteral("unknown database sub-command: ") + wanted);
    // The sub-command's name stands first, where a command's own name would.
    return (*found)->execute(arguments.mid(1), locations);
}
