#pragma once

#include "cli/Command.h"

// "completion bash|zsh|fish": the shell's completion script, made from the commands'
// declarations: command and sub-command names, each command's options, files where a file is
// asked for, and run and version numbers read from the history when a run or a version is.
class CompletionCommand : public Command
{
public:
    CompletionCommand();
    QList<QCommandLineOption> options() const override { return {}; }
    QString positionalSyntax() const override { return QStringLiteral("SHELL"); }
    QStringList details() const override;
    QStringList examples() const override;

protected:
    int execute(const QStringList &arguments, const DataLocations &locations) override;
    qsizetype maximumPositional() const override { return 1; }
};
