#pragma once

#include "cli/DatabaseCommand.h"

// "database diff [A [B]]": the addresses B adds ("+ address") and removes ("- address")
// against A. B is the live version unless given; A, unless given, the version before it.
class DiffVersions : public DatabaseCommand
{
public:
    DiffVersions();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override { return {}; }
    QString positionalSyntax() const override { return QStringLiteral("[A [B]]"); }
    qsizetype maximumPositional() const override { return 2; }
};
