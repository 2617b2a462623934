/*
 * Builds the sub-commands for announcing pages and hands them to the command group, which takes
 * over their ownership.
 */
#include "cli/IndexNow.h"

#include "cli/IndexNowCheckCommand.h"
#include "cli/IndexNowHistoryCommand.h"
#include "cli/IndexNowKeyCommand.h"
#include "cli/IndexNowResumeCommand.h"
#include "cli/IndexNowStatusCommand.h"
#include "cli/IndexNowSubmitCommand.h"

namespace {

std::vector<std::unique_ptr<Command>> members()
{
    // The list is filled one by one because a braced initializer list would have to copy its
    // elements, and a unique_ptr cannot be copied. A new sub-command joins the group by being
    // added here.
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(std::make_unique<IndexNowKeyCommand>());
    list.push_back(std::make_unique<IndexNowCheckCommand>());
    list.push_back(std::make_unique<IndexNowSubmitCommand>());
    list.push_back(std::make_unique<IndexNowResumeCommand>());
    list.push_back(std::make_unique<IndexNowStatusCommand>());
    list.push_back(std::make_unique<IndexNowHistoryCommand>());
    return list;
}

} // namespace

IndexNow::IndexNow()
    : CommandGroup(QStringLiteral("indexnow"), QStringLiteral("Announce changed pages to the IndexNow search engines."),
                   members())
{
}

QStringList IndexNow::details() const
{
    return {QStringLiteral("The site proves that the announcements come from its owner with a key: 8 to 128 "
                           "letters, digits or '-', published as a file that holds nothing but the key, by "
                           "default /KEY.txt at the root of the site.")};
}
