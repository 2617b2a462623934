#pragma once

#include "cli/Command.h"

// "indexnow key": makes a new key, and on request writes its key file and stores it.
class IndexNowKeyCommand : public Command
{
public:
    IndexNowKeyCommand();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
};
