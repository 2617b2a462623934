#pragma once

#include "cli/Command.h"

// "ping": tells every update service of the list that the site changed, over XML-RPC.
class PingCommand : public Command
{
public:
    PingCommand();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
};
