#pragma once

#include "cli/Command.h"

// "indexnow history": the recorded IndexNow announcements, newest first, or the addresses of
// one with each service's answer, as a table, CSV or JSON lines.
class IndexNowHistoryCommand : public Command
{
public:
    IndexNowHistoryCommand();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
    QString positionalSyntax() const override { return QStringLiteral("[ID]"); }
    qsizetype maximumPositional() const override { return 1; }
};
