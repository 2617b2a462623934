#pragma once

#include "cli/Command.h"

// "history": the recorded runs, newest first, or the pages of one run, as a table, CSV or
// JSON lines.
class History : public Command
{
public:
    History();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
    QString positionalSyntax() const override { return QStringLiteral("[RUN]"); }
    qsizetype maximumPositional() const override { return 1; }
};
