#pragma once

#include "cli/DatabaseCommand.h"

// "database prune [--failed-runs K] [--dry-run]": removes from lot.vl the pages that did not
// accept the record in any of their last K runs, listing each with how its last try ended.
class PruneDatabase : public DatabaseCommand
{
public:
    PruneDatabase();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
};
