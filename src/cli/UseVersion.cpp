/*
 * Turns the version named on the command line into a stored one, has the store make it live, and
 * reports the change. Each step runs only if the one before succeeded, and a lookup that fails
 * supplies the exit status itself.
 */
#include "cli/UseVersion.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"

UseVersion::UseVersion()
    : DatabaseCommand(QStringLiteral("database use"), QStringLiteral("Make a kept version the engine database again."))
{
}

QStringList UseVersion::details() const
{
    return {QStringLiteral("Writes version A's exact bytes as lot.vl and keeps that as a \"restored\" version.")};
}

QStringList UseVersion::examples() const
{
    return {QStringLiteral("velocast-cli database use 3")};
}

int UseVersion::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    if (parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("database use needs the version to use"));
    std::optional<DatabaseStore> store = openStore(locations);
    if (!store)
        return ExitStatus::Failure;
    const auto named = versionNamed(*store, parser.positionalArguments().first());
    if (const int *status = std::get_if<int>(&named))
        return *status;
    // Refers into the variant above, which must therefore stay alive until the last message.
    const DatabaseVersion &chosen = std::get<DatabaseVersion>(named);

    const auto used = store->use(chosen.id);
    if (!used) {
        Console::error(Console::lowerFirst(used.error()));
        return ExitStatus::Failure;
    }
    const LiveChange &change = used.value();
    // Choosing the version that is live already counts as success, so a script can repeat the
    // command.
    if (!change.newVersion) {
        Console::out(QStringLiteral("Version %1 is the engine database already.\n").arg(chosen.id));
        return ExitStatus::Success;
    }
    // Two ids appear: restoring version 3 when the store records it as version 8 prints "from
    // version 3 as version 8".
    Console::out(QStringLiteral("Engine database restored from version %1 as version %2: %3 pages (%4)\n")
                     .arg(chosen.id)
                     .arg(change.version.id)
                     .arg(change.version.pages)
                     .arg(changeText(change.added, change.removed)));
    return ExitStatus::Success;
}
