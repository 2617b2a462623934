#pragma once

#include "cli/Command.h"

// "indexnow resume ID": sends the requests an announcement left unsent (it stopped, was
// interrupted or ran out of time), to the services they were meant for, and records the answers
// in that announcement.
class IndexNowResumeCommand : public Command
{
public:
    IndexNowResumeCommand();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
    QString positionalSyntax() const override { return QStringLiteral("ID"); }
    qsizetype maximumPositional() const override { return 1; }
};
