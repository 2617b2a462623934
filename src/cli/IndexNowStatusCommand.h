#pragma once

#include "cli/Command.h"

// "indexnow status": per host and service, the last answer the ledger holds and when it came;
// a key the service took before and now refuses is reported on standard error.
class IndexNowStatusCommand : public Command
{
public:
    IndexNowStatusCommand();
    QStringList details() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
};
