/*
 * Holds the list of commands and the steps they share. find turns the typed words into a command,
 * run names it as the speaker of later messages and calls its execute, and an execute can use
 * parse to have its options read and --help answered. parse and usageError give an exit status
 * that the command passes back up as its own.
 */
#include "cli/Command.h"

#include "cli/CommandHelp.h"
#include "cli/CompletionCommand.h"
#include "cli/Console.h"
#include "cli/Database.h"
#include "cli/ExitStatus.h"
#include "cli/HelpCommand.h"
#include "cli/History.h"
#include "cli/IndexNow.h"
#include "cli/PingCommand.h"
#include "cli/Submit.h"
#include "cli/UpdateDatabase.h"
#include "cli/WebSub.h"
#include "core/base/ApplicationInfo.h"

#include <algorithm>

Command::Command(QString name, QString description)
    : m_name(std::move(name))
    , m_description(std::move(description))
{
}

// Built on the first call and kept until the program ends, so the plain pointers that find returns
// stay valid. A new command has to be added here to be found.
const std::vector<std::unique_ptr<Command>> &Command::commands()
{
    static const std::vector<std::unique_ptr<Command>> all = [] {
        std::vector<std::unique_ptr<Command>> list;
        list.push_back(std::make_unique<Submit>());
        list.push_back(std::make_unique<UpdateDatabase>());
        list.push_back(std::make_unique<History>());
        list.push_back(std::make_unique<Database>());
        list.push_back(std::make_unique<IndexNow>());
        list.push_back(std::make_unique<PingCommand>());
        list.push_back(std::make_unique<WebSub>());
        list.push_back(std::make_unique<CompletionCommand>());
        list.push_back(std::make_unique<HelpCommand>());
        return list;
    }();
    return all;
}

std::pair<Command *, qsizetype> Command::find(const QStringList &words)
{
    const auto &all = commands();
    // value(0) gives an empty text for an empty list, where at(0) would fail.
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const auto &command) { return command->name() == words.value(0); });
    if (found == all.end())
        return {nullptr, 0};
    Command *command = found->get();
    qsizetype taken = 1;
    // A group's member is named by the group's words and its own.
    for (bool deeper = true; deeper && taken < words.size();) {
        deeper = false;
        for (Command *member : command->subCommands()) {
            if (member->name() == command->name() + QLatin1Char(' ') + words.at(taken)) {
                command = member;
                ++taken;
                deeper = true;
                // The members being walked belong to the former command, so the walk ends here and
                // starts anew from the one just found.
                break;
            }
        }
    }
    return {command, taken};
}

QString Command::version()
{
    return QStringLiteral("velocast-cli %1.%2.%3")
        .arg(ApplicationInfo::versionMajor())
        .arg(ApplicationInfo::versionMinor())
        .arg(ApplicationInfo::versionRevision());
}

int Command::run(const QStringList &arguments, const DataLocations &locations)
{
    // Set before execute, since usageError builds its hint from the speaker. A group runs its
    // member through run as well, so the member's longer name replaces the group's.
    Console::setSpeaker(QStringLiteral("velocast-cli ") + m_name);
    return execute(arguments, locations);
}

int Command::usageError(const QString &reason)
{
    Console::error(reason);
    Console::err(QStringLiteral("Try '%1 --help'.\n").arg(Console::speaker()));
    return ExitStatus::Usage;
}

// The order decides which answer wins: an unknown option is an error even beside --help, while
// --help comes before the count of positional arguments and so hides a surplus one.
std::optional<int> Command::parse(QCommandLineParser &parser, const QStringList &arguments) const
{
    const QCommandLineOption help = CommandHelp::helpOption();
    parser.addOption(help);
    parser.addOptions(options());
    const QString syntax = positionalSyntax();
    if (!syntax.isEmpty())
        parser.addPositionalArgument(syntax, QString(), syntax);
    // QCommandLineParser takes the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("velocast-cli")} + arguments.mid(1)))
        return usageError(Console::lowerFirst(parser.errorText()));
    if (parser.isSet(help)) {
        Console::out(CommandHelp::of(*this));
        return ExitStatus::Success;
    }
    // The maximum is also the index of the first argument too many: with a maximum of 1 and the
    // arguments a and b, b is named.
    if (parser.positionalArguments().size() > maximumPositional())
        return usageError(QStringLiteral("unexpected argument: ")
                          + parser.positionalArguments().value(maximumPositional()));
    return std::nullopt;
}
