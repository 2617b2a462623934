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
// command lives in a file pair of its own and declares its words once (summary, details,
// options with their value names and descriptions, examples); the help, the usage errors and
// the shell completion are all made from those declarations. commands() lists them all, and the
// entry point only picks one by name.
class Command
{
public:
    virtual ~Command() = default;

    // The whole name, "history" or "database list".
    QString name() const { return m_name; }
    // One line, as the list of commands shows it.
    QString description() const { return m_description; }

    // Runs the command with its arguments (the command's name first) over the user's files and
    // returns the exit status. Messages on standard error from then on carry the command's name.
    int run(const QStringList &arguments, const DataLocations &locations);

    // The commands under this one, for a group such as "database"; empty for the others.
    virtual std::vector<Command *> subCommands() const { return {}; }
    // The command's own options; --help is added for every command.
    virtual QList<QCommandLineOption> options() const = 0;
    // "[FILE.vlf]", "[RUN]", or empty.
    virtual QString positionalSyntax() const { return {}; }
    // What the one-line description leaves out, in paragraphs; the help wraps them.
    virtual QStringList details() const { return {}; }
    // Whole command lines, each as a person would type it.
    virtual QStringList examples() const { return {}; }

    static const std::vector<std::unique_ptr<Command>> &commands();
    // The command a list of words names ("database", "list"), and how many words it took;
    // nothing when the first word names no command.
    static std::pair<Command *, qsizetype> find(const QStringList &words);

    static QString version();

    // A usage error of the running command: the reason and where its help is, two lines on
    // standard error.
    static int usageError(const QString &reason);

protected:
    Command(QString name, QString description);

    virtual int execute(const QStringList &arguments, const DataLocations &locations) = 0;

    // Sets up the parser with the command's options and positional arguments, parses the
    // arguments and handles --help. Nothing to do further when it returns an exit status: the
    // error is on standard error, or the help on standard output.
    std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments) const;
    virtual qsizetype maximumPositional() const { return 0; }

private:
    QString m_name;
    QString m_description;
};
