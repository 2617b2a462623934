#pragma once

#include "core/storage/DataLocations.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One command of velocast-cli: its name, what it does, its options and how it runs. Each
// command lives in a file pair of its own; commands() lists them all, and the entry point only
// picks one by name.
class Command
{
public:
    virtual ~Command() = default;

    QString name() const { return m_name; }
    QString description() const { return m_description; }

    // Runs the command with its arguments (the command's name first) over the user's files and
    // returns the exit status.
    virtual int execute(const QStringList &arguments, const DataLocations &locations) = 0;

    static const std::vector<std::unique_ptr<Command>> &commands();
    static Command *find(const QString &name);

    // The synopsis of every command, as --help and every usage error show it.
    static QString usage();
    static QString version();

protected:
    Command(QString name, QString description);

    // Sets up the parser with the command's options and positional arguments, parses the
    // arguments and handles --help. Nothing to do further when it returns an exit status: the
    // error and the usage are on standard error, or the help on standard output.
    std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments) const;
    // The command's own options; --help is added for every command.
    virtual QList<QCommandLineOption> options() const = 0;
    // "[FILE.vlf]", "[RUN]", or empty.
    virtual QString positionalSyntax() const { return {}; }
    virtual qsizetype maximumPositional() const { return 0; }

    // A usage error of this command: the reason and the usage on standard error.
    static int usageError(const QString &reason);

private:
    QString m_name;
    QString m_description;
};
