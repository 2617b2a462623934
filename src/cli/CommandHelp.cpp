/*
 * Builds the plain-text help from what the commands declare about themselves, so a new option or
 * command shows up without a change here. of() and overview() put a page together, entry() sets a
 * label beside its description, and wrapped() breaks the prose into lines. Hidden options are
 * filtered out before anything is laid out, and a group in a list of commands is replaced by its
 * members. The result is returned as a string; nothing is printed here.
 */
#include "cli/CommandHelp.h"

#include "cli/Command.h"

#include <QCommandLineOption>

#include <algorithm>

namespace CommandHelp {

namespace {

constexpr qsizetype Width = 80;
// Where an option's or a command's description starts, unless its label is longer.
constexpr qsizetype DescriptionColumn = 28;

// The words of text in lines of at most Width columns, the first starting after lead (already
// written, lead.size() columns), the others after indent spaces.
QString wrapped(const QString &lead, const QString &text, qsizetype indent)
{
    // lineEmpty means that no word has been put on this line yet, even when lead fills part of it.
    // The first word therefore follows lead without a space and is never moved down, so a word too
    // long for any line overruns instead of leaving an empty line.
    QString result = lead;
    qsizetype column = lead.size();
    bool lineEmpty = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word: at column 75 a word of 4 letters still fits (75 + 1
        // + 4 = 80), one of 5 goes to the next line.
        if (!lineEmpty && column + 1 + word.size() > Width) {
            result += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            result += QLatin1Char(' ');
            ++column;
        }
        result += word;
        column += word.size();
        lineEmpty = false;
    }
    return result + QLatin1Char('\n');
}

// "  label       description", the description wrapped in its own column.
QString entry(const QString &label, const QString &description, qsizetype column)
{
    const QString lead = QStringLiteral("  ") + label;
    // At least two spaces must separate label and description. With column 28 a label of up to 24
    // characters shares the line (2 + 24 + 2 = 28); after a longer one the description starts on
    // the next line, at the same column.
    if (lead.size() + 2 > column)
        return lead + QLatin1Char('\n') + wrapped(QString(column, QLatin1Char(' ')), description, column);
    return wrapped(lead.leftJustified(column), description, column);
}

// The column where the descriptions of these labels start: two spaces after the longest.
qsizetype columnFor(const QStringList &labels)
{
    qsizetype longest = 0;
    for (const QString &label : labels)
        longest = std::max(longest, label.size());
    // The cap keeps one long label from squeezing every description: a longest label of 10 gives
    // column 14, one of 30 would give 34 and is held at 28, where entry() breaks the line after
    // it.
    return std::min(2 + longest + 2, DescriptionColumn);
}

QList<QCommandLineOption> shownOptions(const Command &command)
{
    QList<QCommandLineOption> shown;
    for (const QCommandLineOption &option : command.options()) {
        if (!option.flags().testFlag(QCommandLineOption::HiddenFromHelp))
            shown.append(option);
    }
    return shown;
}

// The commands that run, a group's members in place of the group.
std::vector<Command *> runnable(const std::vector<Command *> &commands)
{
    std::vector<Command *> all;
    for (Command *command : commands) {
        const auto members = command->subCommands();
        // A group is not added itself; the recursion below adds its members in their order. For a
        // plain command that loop has nothing to go through.
        if (members.empty())
            all.push_back(command);
        for (Command *member : runnable(members))
            all.push_back(member);
    }
    return all;
}

// One line each, the descriptions in one column.
QString commandList(const std::vector<Command *> &commands)
{
    const std::vector<Command *> all = runnable(commands);
    // Not capped as in columnFor(), so each name has its description beside it: a longest name of
    // 15 puts them at column 19.
    qsizetype longest = 0;
    for (const Command *command : all)
        longest = std::max(longest, command->name().size());
    QString text;
    for (const Command *command : all)
        text += entry(command->name(), command->description(), 2 + longest + 2);
    return text;
}

// Plain pointers, so that commandList() takes the top level and a group's members alike.
std::vector<Command *> topLevel()
{
    std::vector<Command *> all;
    for (const auto &command : Command::commands())
        all.push_back(command.get());
    return all;
}

} // namespace

QCommandLineOption helpOption()
{
    return QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help and exit."));
}

QString optionLabel(const QCommandLineOption &option)
{
    // The names keep their declared order; synopsis() relies on that when it takes the last one.
    QStringList names;
    for (const QString &name : option.names())
        names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        label += QLatin1Char(' ') + option.valueName();
    return label;
}

QString synopsis(const Command &command)
{
    const QString lead = QStringLiteral("Usage: velocast-cli ") + command.name();
    // Whole pieces move to the next line, so "[--format FORMAT]" stays together.
    QStringList pieces;
    if (!command.positionalSyntax().isEmpty())
        pieces.append(command.positionalSyntax());
    if (!command.subCommands().empty())
        pieces.append(QStringLiteral("[OPTIONS]"));
    // Only the last name is shown, with its value: "-h, --help" is cut to "--help" at the last ",
    // ".
    for (const QCommandLineOption &option : shownOptions(command))
        pieces.append(QLatin1Char('[') + optionLabel(option).section(QStringLiteral(", "), -1) + QLatin1Char(']'));
    QString text = lead;
    qsizetype column = lead.size();
    // One more than lead, because each piece brings its own space: a new line gets indent - 1
    // spaces, then that space, and its piece stands right under the first one.
    const qsizetype indent = lead.size() + 1;
    for (const QString &piece : pieces) {
        // The second test is true only once the line holds a piece, so a piece too wide for any
        // line overruns rather than leaving a bare line above it.
        if (column + 1 + piece.size() > Width && column > indent) {
            text += QLatin1Char('\n') + QString(indent - 1, QLatin1Char(' '));
            column = indent - 1;
        }
        text += QLatin1Char(' ') + piece;
        column += 1 + piece.size();
    }
    return text + QLatin1Char('\n');
}

QString of(const Command &command)
{
    QString text = synopsis(command);
    text += QLatin1Char('\n') + wrapped(QString(), command.description(), 0);
    for (const QString &paragraph : command.details())
        text += QLatin1Char('\n') + wrapped(QString(), paragraph, 0);
    const auto members = command.subCommands();
    // A group's page ends here: it lists members instead of options and points to their own help.
    if (!members.empty()) {
        text += QStringLiteral("\nSub-commands:\n") + commandList(members);
        text += QStringLiteral("\n'velocast-cli %1 SUB-COMMAND --help' shows the options of one.\n")
                    .arg(command.name());
        return text;
    }
    // The help option is not among the command's own, so it is added last. The synopsis does not
    // show it, and the list below is never empty.
    const QList<QCommandLineOption> options = shownOptions(command) << helpOption();
    QStringList labels;
    for (const QCommandLineOption &option : options)
        labels.append(optionLabel(option));
    const qsizetype column = columnFor(labels);
    text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption &option : options)
        text += entry(optionLabel(option), option.description(), column);
    const QStringList examples = command.examples();
    if (!examples.isEmpty()) {
        text += QStringLiteral("\nExamples:\n");
        for (const QString &example : examples)
            text += QStringLiteral("  ") + example + QLatin1Char('\n');
    }
    return text;
}

QString overview()
{
    QString text = QStringLiteral("Usage: velocast-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
                                  "       velocast-cli --help | --version\n\n"
                                  "Announce a web site to FFA link pages and search engines from a terminal.\n\n"
                                  "Commands:\n");
    text += commandList(topLevel());
    const QString versionLabel = QStringLiteral("-V, --version");
    // Both labels share one column: "-V, --version" is the longer with 13 characters, which gives
    // 17.
    const qsizetype column = columnFor({optionLabel(helpOption()), versionLabel});
    text += QStringLiteral("\nOptions:\n") + entry(optionLabel(helpOption()), helpOption().description(), column)
            + entry(versionLabel, QStringLiteral("Show the version and exit."), column) + QLatin1Char('\n');
    text += wrapped(QString(),
                    QStringLiteral("'velocast-cli help COMMAND' or 'velocast-cli COMMAND --help' shows the options "
                                   "and examples of a command."),
                    0)
            + QLatin1Char('\n');
    text += wrapped(QString(),
                    QStringLiteral("Exit status: 0 the run completed and every page accepted (or the command "
                                   "succeeded); 1 a page refused or failed (or the command failed); 2 usage error, "
                                   "details refused or no such run or version; 3 no engine database; 130 stopped by "
                                   "SIGINT or SIGTERM."),
                    0);
    return text;
}

} // namespace CommandHelp
