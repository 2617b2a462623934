#pragma once

#include "cli/DatabaseCommand.h"

// "database export FILE": lot.vl's bytes, unchanged, into FILE, replacing what is there.
class ExportDatabase : public DatabaseCommand
{
public:
    ExportDatabase();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override { return {}; }
    QString positionalSyntax() const override { return QStringLiteral("FILE"); }
    qsizetype maximumPositional() const override { return 1; }
};
