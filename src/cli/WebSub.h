#pragma once

#include "cli/CommandGroup.h"

// "websub": the commands that tell a feed's WebSub hubs about it.
class WebSub : public CommandGroup
{
public:
    WebSub();
    QStringList details() const override;
};
