#pragma once

#include "cli/Command.h"

// "submit": one run over the engine database, or over the pages an earlier run did not get
// accepted or never reached, with the window's checks, requests and run history.
class Submit : public Command
{
public:
    Submit();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
    QString positionalSyntax() const override { return QStringLiteral("[FILE.vlf]"); }
    qsizetype maximumPositional() const override { return 1; }
};
