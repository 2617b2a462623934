/*
 * Declares the "database" group: members() makes one object for each sub-command, and the
 * constructor hands them over to CommandGroup, which owns them and passes the arguments on to the
 * one picked.
 */
#include "cli/Database.h"

#include "cli/DiffVersions.h"
#include "cli/ExportDatabase.h"
#include "cli/ImportDatabase.h"
#include "cli/ListVersions.h"
#include "cli/PruneDatabase.h"
#include "cli/UseVersion.h"

namespace {

std::vector<std::unique_ptr<Command>> members()
{
    // Filled one by one because a braced list would copy its elements, and a unique_ptr cannot be
    // copied.
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(std::make_unique<ListVersions>());
    list.push_back(std::make_unique<DiffVersions>());
    list.push_back(std::make_unique<UseVersion>());
    list.push_back(std::make_unique<PruneDatabase>());
    list.push_back(std::make_unique<ImportDatabase>());
    list.push_back(std::make_unique<ExportDatabase>());
    return list;
}

} // namespace

Database::Database()
    : CommandGroup(QStringLiteral("database"), QStringLiteral("The engine database's kept versions."), members())
{
}

QStringList Database::details() const
{
    return {QStringLiteral("Every lot.vl Velocast writes is kept as a version. A version is named by its number or "
                           "by at least 4 characters of the beginning of its SHA-256.")};
}
