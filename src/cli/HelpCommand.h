#pragma once

#include "cli/Command.h"

// "help [COMMAND]": the help of a command, or the list of them all, as --help prints it.
class HelpCommand : public Command
{
public:
    HelpCommand();
    QList<QCommandLineOption> options() const override { return {}; }
    QString positionalSyntax() const override { return QStringLiteral("[COMMAND [SUB-COMMAND]]"); }
    QStringList examples() const override;

protected:
    int execute(const QStringList &arguments, const DataLocations &locations) override;
    qsizetype maximumPositional() const override { return 2; }
};
