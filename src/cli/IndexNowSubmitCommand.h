#pragma once

#include "cli/Command.h"

#include <limits>

// "indexnow submit": announces the addresses given, read from a file or listed by a sitemap,
// one request per host and per 10,000 addresses.
class IndexNowSubmitCommand : public Command
{
public:
    IndexNowSubmitCommand();
    QStringList details() const override;
    QStringList examples() const override;
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override;
    QString positionalSyntax() const override { return QStringLiteral("[URL...]"); }
    qsizetype maximumPositional() const override { return std::numeric_limits<qsizetype>::max(); }
};
