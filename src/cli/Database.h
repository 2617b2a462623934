#pragma once

#include "cli/CommandGroup.h"

// "database": the engine database's versions, one sub-command each (list, diff, use, prune,
// import, export).
class Database : public CommandGroup
{
public:
    Database();
    QStringList details() const override;
};
