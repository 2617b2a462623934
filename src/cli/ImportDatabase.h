#pragma once

#include "cli/DatabaseCommand.h"

// "database import FILE": shows what FILE holds, then makes its bytes the engine database,
// kept as an 'imported' version. No question is asked: the previous database stays a version.
class ImportDatabase : public DatabaseCommand
{
public:
    ImportDatabase();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override { return {}; }
    QString positionalSyntax() const override { return QStringLiteral("FILE"); }
    qsizetype maximumPositional() const override { return 1; }
};
