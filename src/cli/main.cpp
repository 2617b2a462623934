#include "cli/Command.h"
#include "cli/CommandHelp.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <csignal>

namespace {

// The user's own files, in the folders the XDG variables name (their defaults under HOME).
DataLocations userLocations()
{
    return DataLocations::forUser(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

// Picks the command by its name and hands it the rest of the arguments.
int run()
{
    QCommandLineParser parser;
    // Everything after the command's name belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = CommandHelp::helpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("command"), QString());
    if (!parser.parse(QCoreApplication::arguments()))
        return Command::usageError(Console::lowerFirst(parser.errorText()));
    if (parser.isSet(help)) {
        Console::out(CommandHelp::overview());
        return ExitStatus::Success;
    }
    if (parser.isSet(version)) {
        Console::out(Command::version() + QLatin1Char('\n'));
        return ExitStatus::Success;
    }

    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return Command::usageError(QStringLiteral("a command is needed"));
    Command *command = Command::find(arguments.mid(0, 1)).first;
    if (!command)
        return Command::usageError(QStringLiteral("'%1' is not a command").arg(arguments.first()));
    return command->run(arguments, userLocations());
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that goes away (`| head -1`) makes writes fail with EPIPE instead of killing
    // the process, so that a run can end as if stopped and record itself.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit (ulimit -f) then fails the write that meets it, as a full disk does, and
    // the command says what it left unchanged instead of dying without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velocast-cli"));
    const int status = run();
    // Results that did not arrive are a failure, whatever the command made of them.
    if (const auto failure = Console::outputFailure()) {
        Console::error(QStringLiteral("cannot write to standard output: ") + *failure);
        return ExitStatus::Failure;
    }
    return status;
}
