/*
 * Passes a group's command line on to one of its members. execute looks only at the word after the
 * group's name: it answers help, reports a missing or unknown word with the names to choose from,
 * or runs the member with the rest.
 */
#include "cli/CommandGroup.h"

#include "cli/CommandHelp.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"

#include <algorithm>

CommandGroup::CommandGroup(QString name, QString description, std::vector<std::unique_ptr<Command>> members)
    : Command(std::move(name), std::move(description))
    , m_members(std::move(members))
{
}

// The group keeps ownership; the pointers are good only as long as it lives.
std::vector<Command *> CommandGroup::subCommands() const
{
    std::vector<Command *> list;
    for (const auto &member : m_members)
        list.push_back(member.get());
    return list;
}

int CommandGroup::execute(const QStringList &arguments, const DataLocations &locations)
{
    const QString wanted = arguments.value(1);
    // Only this position counts, so in "database list --help" the option is left to the member.
    if (wanted == QLatin1String("--help") || wanted == QLatin1String("-h")) {
        Console::out(CommandHelp::of(*this));
        return ExitStatus::Success;
    }
    QStringList names;
    // The last word of the whole name, "list" from "database list", is what the user has to type.
    for (const auto &member : m_members)
        names.append(member->name().section(QLatin1Char(' '), -1));
    if (wanted.isEmpty())
        return usageError(QStringLiteral("a sub-command is needed: ") + names.join(QStringLiteral(", ")));
    const auto found = std::find_if(m_members.begin(), m_members.end(), [&](const auto &member) {
        return member->name() == name() + QLatin1Char(' ') + wanted;
    });
    if (found == m_members.end())
        return usageError(QStringLiteral("'%1' is not a sub-command of %2 (%3)")
                              .arg(wanted, name(), names.join(QStringLiteral(", "))));
    // The sub-command's name stands first, where a command's own name would.
    return (*found)->run(arguments.mid(1), locations);
}
