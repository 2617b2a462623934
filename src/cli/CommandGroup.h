#pragma once

#include "cli/Command.h"

// A command whose next word picks one of its own commands ("database list", "indexnow key");
// it only hands the rest of the arguments to the one picked.
class CommandGroup : public Command
{
public:
    std::vector<Command *> subCommands() const override;
    QList<QCommandLineOption> options() const override { return {}; }
    QString positionalSyntax() const override { return QStringLiteral("SUB-COMMAND"); }

protected:
    CommandGroup(QString name, QString description, std::vector<std::unique_ptr<Command>> members);
    int execute(const QStringList &arguments, const DataLocations &locations) override;

private:
    std::vector<std::unique_ptr<Command>> m_members;
};
