#include "cli/Command.h"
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
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show the usage."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("command"), QString());
    if (!parser.parse(QCoreApplication::arguments())) {
        Console::err(QStringLiteral("velocast-cli: ") + parser.errorText() + QStringLiteral("\n\n") + Command::usage());
        return ExitStatus::Usage;
    }
    if (parser.isSet(help)) {
        Console::out(Command::usage());
        return ExitStatus::Success;
    }
    if (parser.isSet(version)) {
        Console::out(Command::version() + QLatin1Char('\n'));
        return ExitStatus::Success;
    }

    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty()) {
        Console::err(QStringLiteral("velocast-cli: no command given\n\n") + Command::usage());
        return ExitStatus::Usage;
    }
    Command *command = Command::find(arguments.first());
    if (!command) {
        Console::err(QStringLiteral("velocast-cli: unknown command: ") + arguments.first() + QStringLiteral("\n\n")
                     + Command::usage());
        return ExitStatus::Usage;
    }
    return command->execute(arguments, userLocations());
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
        Console::err(QStringLiteral("velocast-cli: cannot write to standard output: ") + *failure + QLatin1Char('\n'));
        return ExitStatus::Failure;
    }
    return status;
}
