/*
 * Copies the engine database to the file named on the command line. The arguments are checked in
 * full before the store is opened, so a wrong command line ends as a usage error without touching
 * the data folder's database.
 */
#include "cli/ExportDatabase.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"

#include <QDir>

ExportDatabase::ExportDatabase()
    : DatabaseCommand(QStringLiteral("database export"), QStringLiteral("Write the engine database to a file."))
{
}

QStringList ExportDatabase::details() const
{
    return {QStringLiteral("Writes the engine database's bytes, unchanged, to FILE: a regular file, new or replaced, "
                           "outside Velocast's data folder.")};
}

QStringList ExportDatabase::examples() const
{
    return {QStringLiteral("velocast-cli database export lot-backup.vl")};
}

int ExportDatabase::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    if (parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("database export needs the FILE to write"));
    const QString file = parser.positionalArguments().first();
    // A script that passes "" gives one positional argument, so the list is not empty and the
    // check above lets it through.
    if (file.isEmpty())
        return usageError(QStringLiteral("database export needs the FILE to write; an empty name names none"));
    std::optional<DatabaseStore> store = openStore(locations);
    if (!store)
        return ExitStatus::Failure;
    // exportTo() answers with a reason only when it refused; an empty optional means the export
    // went through.
    if (const auto refused = store->exportTo(file)) {
        Console::error(Console::lowerFirst(*refused));
        return ExitStatus::Failure;
    }
    Console::out(QStringLiteral("Engine database exported to %1\n").arg(QDir::toNativeSeparators(file)));
    return ExitStatus::Success;
}
