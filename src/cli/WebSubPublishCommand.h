#pragma once

#include "cli/Command.h"

// "websub publish FEED": tells each hub of the feed, found in the feed or given with --hub,
// that the feed changed.
class WebSubPublishCommand : public Command
{
public:
    WebSubPublishCommand();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
    QString positionalSyntax() const override { return QStringLiteral("FEED"); }
    qsizetype maximumPositional() const override { return 1; }
};
