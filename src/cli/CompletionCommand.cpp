/*
 * Prints the completion script for the one shell named on the command line; CompletionScript makes
 * the text, and a missing or unknown shell ends as a usage error.
 */
#include "cli/CompletionCommand.h"

#include "cli/CompletionScript.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"

CompletionCommand::CompletionCommand()
    : Command(QStringLiteral("completion"), QStringLiteral("Print the shell completion script for bash, zsh or fish."))
{
}

QStringList CompletionCommand::details() const
{
    return {QStringLiteral("The installed package puts these scripts where each shell looks for them; this is for "
                           "a shell started from a build, or one of your own.")};
}

QStringList CompletionCommand::examples() const
{
    return {QStringLiteral("source <(velocast-cli completion bash)"),
            QStringLiteral("velocast-cli completion fish > ~/.config/fish/completions/velocast-cli.fish")};
}

int CompletionCommand::execute(const QStringList &arguments, const DataLocations &)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    // value(0) is an empty string when no argument was given, which gets a message of its own
    // below.
    const QString shell = parser.positionalArguments().value(0);
    if (shell.isEmpty())
        return usageError(QStringLiteral("a shell is needed: bash, zsh or fish"));
    const auto script = CompletionScript::forShell(shell);
    if (!script)
        return usageError(QStringLiteral("'%1' is not a shell this knows (bash, zsh or fish)").arg(shell));
    // data() and not out(): the shell has to read the script exactly as made, without control
    // characters being escaped.
    Console::data(*script);
    return ExitStatus::Success;
}
