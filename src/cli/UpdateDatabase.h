#pragma once

#include "cli/Command.h"

// "update-database": the update dialog's download of lot.vl, for a shell or a cron job.
class UpdateDatabase : public Command
{
public:
    UpdateDatabase();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override { return {}; }
};
