#pragma once

#include "cli/Command.h"

// "indexnow check": whether the key file at the key location holds the key, as the service
// will check it.
class IndexNowCheckCommand : public Command
{
public:
    IndexNowCheckCommand();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
};
