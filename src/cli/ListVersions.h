#pragma once

#include "cli/DatabaseCommand.h"

// "database list": the kept versions, newest first, as a table, CSV or JSON lines.
class ListVersions : public DatabaseCommand
{
public:
    ListVersions();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
};
