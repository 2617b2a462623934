#include "cli/IndexNow.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IndexNowCheckCommand.h"
#include "cli/IndexNowKeyCommand.h"
#include "cli/IndexNowResumeCommand.h"
#include "cli/IndexNowStatusCommand.h"
#include "cli/IndexNowSubmitCommand.h"

#include <array>

IndexNow::IndexNow()
    : Command(QStringLiteral("indexnow"), QStringLiteral("Announce changed pages to the IndexNow search engines."))
{
}

int IndexNow::execute(const QStringList &arguments, const DataLocations &locations)
{
    static IndexNowKeyCommand key;
    static IndexNowCheckCommand check;
    static IndexNowSubmitCommand submit;
    static IndexNowResumeCommand resume;
    static IndexNowStatusCommand status;
    const std::array<Command *, 5> commands{&key, &check, &submit, &resume, &status};

    const QString name = arguments.value(1);
    if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
        Console::out(usage());
        return ExitStatus::Success;
    }
    for (Command *command : commands) {
        // Each is named "indexnow NAME", so that its messages say which one went wrong.
        if (command->name() == QStringLiteral("indexnow ") + name)
            return command->execute(arguments.mid(1), locations);
    }
    return usageError(name.isEmpty() ? QStringLiteral("indexnow needs a command: key, check, submit, resume or status")
                                     : QStringLiteral("unknown indexnow command: ") + name);
}
