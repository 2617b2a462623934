/*
 * Prints the list of commands when no word is given, else the help of the command the words name,
 * and answers words that name none with a usage error.
 */
#include "cli/HelpCommand.h"

#include "cli/CommandHelp.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"

HelpCommand::HelpCommand()
    : Command(QStringLiteral("help"), QStringLiteral("Show the help of a command, or list them all."))
{
}

QStringList HelpCommand::examples() const
{
    return {QStringLiteral("velocast-cli help history"), QStringLiteral("velocast-cli help database prune")};
}

int HelpCommand::execute(const QStringList &arguments, const DataLocations &)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        Console::out(CommandHelp::overview());
        return ExitStatus::Success;
    }
    const auto [command, taken] = find(words);
    if (!command)
        return usageError(QStringLiteral("'%1' is not a command").arg(words.first()));
    // find() also tells how many words it used. For "help history 12", one word taken of two
    // leaves "12", at index 1, as the word to complain about.
    if (taken < words.size())
        return usageError(QStringLiteral("'%1' is not a sub-command of %2").arg(words.at(taken), command->name()));
    Console::out(CommandHelp::of(*command));
    return ExitStatus::Success;
}
