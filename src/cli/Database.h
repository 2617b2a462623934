#pragma once

#include "cli/Command.h"

// "database": the engine database's versions, one sub-command each (list, diff, use, prune,
// import, export); this only picks the sub-command by its name.
class Database : public Command
{
public:
    Database();
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override { return {}; }

private:
    static const std::vector<std::unique_ptr<Command>> &subCommands();
};
