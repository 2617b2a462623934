/*
 * Groups the WebSub subcommands under one name and supplies their shared help text.
 */
#include "cli/WebSub.h"

#include "cli/WebSubPublishCommand.h"

namespace {

std::vector<std::unique_ptr<Command>> members()
{
    // Filled by push_back because a braced list would have to copy its elements, and unique_ptr
    // cannot be copied.
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(std::make_unique<WebSubPublishCommand>());
    return list;
}

} // namespace

WebSub::WebSub()
    : CommandGroup(QStringLiteral("websub"), QStringLiteral("Tell a feed's WebSub hubs that it changed."), members())
{
}

QStringList WebSub::details() const
{
    return {QStringLiteral("A feed names its hubs with <link rel=\"hub\"> (Atom), <atom:link rel=\"hub\"> (RSS) or "
                           "an HTTP Link header; the hubs then fetch the feed and pass it on to its subscribers.")};
}
