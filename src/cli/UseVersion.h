#pragma once

#include "cli/DatabaseCommand.h"

// "database use A": version A's exact bytes become lot.vl again, recorded as a restore.
class UseVersion : public DatabaseCommand
{
public:
    UseVersion();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override { return {}; }
    QString positionalSyntax() const override { return QStringLiteral("A"); }
    qsizetype maximumPositional() const override { return 1; }
};
