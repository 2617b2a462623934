#pragma once

#include "cli/Command.h"

// "indexnow": announces changed pages to the search engines that take part in IndexNow. It
// only picks its own command, key, check, submit, resume or status, by the next argument.
class IndexNow : public Command
{
public:
    IndexNow();
    int execute(const QStringList &arguments, const DataLocations &locations) override;

protected:
    QList<QCommandLineOption> options() const override { return {}; }
};
