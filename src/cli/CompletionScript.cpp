/*
 * Turns the commands' declarations into completion scripts. entries() flattens groups and members
 * into one list, kindOf() reads from a value's name what can complete it, and bashWords() and
 * fishValues() say that in the shell's own language. zsh gets the bash script behind a short
 * preamble, while fish gets separate rules, each with its condition. Run and version numbers are
 * not written into a script: it calls velocast-cli for them while the user types and takes the
 * first column of the CSV, so that column has to stay the number.
 */
#include "cli/CompletionScript.h"

#include "cli/Command.h"

#include <QCommandLineOption>

namespace CompletionScript {

namespace {

// What a word after an option or in a command's place stands for.
enum class Kind {
    // No value is taken at all.
    Nothing,
    File,
    Folder,
    Run,
    Version,
    Format,
    // A value is taken, but there is nothing to offer for it.
    Other
};

// Read from the value's name as the help shows it, so that a new option completes by itself.
Kind kindOf(const QString &valueName)
{
    // The spelling of the value's name alone decides, so renaming it in a command's declaration
    // also changes what the shells offer.
    if (valueName == QLatin1String("FILE") || valueName == QLatin1String("PATH") || valueName.startsWith("FILE."))
        return Kind::File;
    if (valueName == QLatin1String("DIR"))
        return Kind::Folder;
    if (valueName.contains(QLatin1String("RUN")))
        return Kind::Run;
    if (valueName.startsWith(QLatin1Char('A')) && valueName.size() <= 8)
        return Kind::Version;
    if (valueName == QLatin1String("FORMAT"))
        return Kind::Format;
    return valueName.isEmpty() ? Kind::Nothing : Kind::Other;
}

// The command's arguments without the brackets: "[A [B]]" is a version, "[FILE.vlf]" a file.
Kind positionalKind(const Command &command)
{
    // Only the first word counts, whichever argument is being typed: "[A [B]]" becomes "A B" and
    // gives "A". An empty syntax gives Nothing.
    QString syntax = command.positionalSyntax();
    syntax.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return kindOf(syntax.section(QLatin1Char(' '), 0, 0));
}

// One command as the scripts see it. The name is the full one, with a space for a member
// ("database list"), because the scripts compare it with the words typed; options holds every
// spelling with its dashes. The command is borrowed, not owned.
struct Entry {
    QString name;
    QStringList options;
    QStringList valueOptions;
    Command *command;
};

// Each top-level command, followed by its members, one level deep. "--help" is put in first
// because the commands do not declare it among their options.
std::vector<Entry> entries()
{
    std::vector<Entry> all;
    const auto add = [&](Command *command) {
        Entry entry{command->name(), {QStringLiteral("--help")}, {}, command};
        for (const QCommandLineOption &option : command->options()) {
            for (const QString &name : option.names()) {
                const QString word = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
                entry.options.append(word);
                if (!option.valueName().isEmpty())
                    entry.valueOptions.append(word);
            }
        }
        all.push_back(entry);
    };
    for (const auto &command : Command::commands()) {
        add(command.get());
        for (Command *member : command->subCommands())
            add(member);
    }
    return all;
}

// Members are left out: the scripts offer them only once their group has been typed.
QStringList topNames()
{
    QStringList names;
    for (const auto &command : Command::commands())
        names.append(command->name());
    return names;
}

// A shell's words for one kind of value.
QString bashWords(Kind kind)
{
    // Each text becomes the body of a case branch and sets COMPREPLY, the array from which bash
    // takes the candidates. "compopt -o filenames" makes bash treat them as file names, with a
    // slash after a folder and special characters escaped.
    switch (kind) {
    case Kind::File: return QStringLiteral("compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\"))");
    case Kind::Folder: return QStringLiteral("compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\"))");
    case Kind::Run: return QStringLiteral("COMPREPLY=($(compgen -W \"$(_velocast_cli_numbers history)\" -- \"$cur\"))");
    case Kind::Version:
        return QStringLiteral("COMPREPLY=($(compgen -W \"$(_velocast_cli_numbers database list)\" -- \"$cur\"))");
    case Kind::Format: return QStringLiteral("COMPREPLY=($(compgen -W \"table csv json\" -- \"$cur\"))");
    case Kind::Nothing:
    case Kind::Other: break;
    }
    // Emptied on purpose: after an option with a free value the script offers nothing, instead of
    // going on to the command's arguments.
    return QStringLiteral("COMPREPLY=()");
}

QString bash()
{
    // The script works in stages: the first word, a group's second word, the value of the option
    // just typed, a word that starts with a dash, and last the command's arguments. A stage that
    // has answered returns, so their order decides which one wins.
    QString script = QStringLiteral(
                         "# bash completion for velocast-cli, made by \"velocast-cli completion bash\".\n"
                         "_velocast_cli_numbers() {\n"
                         "    # The first column of the CSV: run or version numbers, newest first.\n"
                         "    velocast-cli \"$@\" --format csv 2>/dev/null | tail -n +2 | cut -d, -f1 | tr -d '\\r'\n"
                         "}\n"
                         "_velocast_cli() {\n"
                         "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                         "    local command=\"${COMP_WORDS[1]}\" first=2\n"
                         "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
                         "        COMPREPLY=($(compgen -W \"%1 --help --version\" -- \"$cur\"))\n"
                         "        return\n"
                         "    fi\n"
                         "    case \"$command\" in\n")
                         .arg(topNames().join(QLatin1Char(' ')));
    for (const auto &command : Command::commands()) {
        QStringList members;
        // A member's name starts with its group's, so its last word is what gets typed: "list" for
        // "database list".
        for (Command *member : command->subCommands())
            members.append(member->name().section(QLatin1Char(' '), -1));
        // Without members the first word is already the full name, and no branch is needed.
        if (members.isEmpty())
            continue;
        script += QStringLiteral("    %1)\n"
                                 "        if [[ $COMP_CWORD -eq 2 ]]; then\n"
                                 "            COMPREPLY=($(compgen -W \"%2 --help\" -- \"$cur\"))\n"
                                 "            return\n"
                                 "        fi\n"
                                 "        command=\"$command ${COMP_WORDS[2]}\" first=3 ;;\n")
                      .arg(command->name(), members.join(QLatin1Char(' ')));
    }
    // From here on $command is the full name, "database diff" for a member. Joined with the
    // previous word it lets one pattern, such as "history:--format", pick both the command and its
    // option.
    script += QStringLiteral("    esac\n    case \"$command:$prev\" in\n");
    for (const Entry &entry : entries()) {
        for (const QCommandLineOption &option : entry.command->options()) {
            if (option.valueName().isEmpty())
                continue;
            // The last declared name is written with two dashes, so an option that takes a value
            // has to list its long name last.
            script += QStringLiteral("    \"%1:--%2\") %3; return ;;\n")
                          .arg(entry.name, option.names().constLast(), bashWords(kindOf(option.valueName())));
        }
    }
    script += QStringLiteral("    esac\n"
                             "    if [[ $cur == -* ]]; then\n"
                             "        case \"$command\" in\n");
    for (const Entry &entry : entries())
        script += QStringLiteral("        \"%1\") COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")) ;;\n")
                      .arg(entry.name, entry.options.join(QLatin1Char(' ')));
    script += QStringLiteral("        esac\n"
                             "        return\n"
                             "    fi\n"
                             "    case \"$command\" in\n");
    for (const Entry &entry : entries()) {
        const Kind kind = positionalKind(*entry.command);
        // An argument with nothing to offer gets no branch.
        if (kind != Kind::Nothing && kind != Kind::Other)
            script += QStringLiteral("    \"%1\") %2 ;;\n").arg(entry.name, bashWords(kind));
    }
    // help takes a command's name, which is no Kind, so its branch is written out here.
    script += QStringLiteral("    help) COMPREPLY=($(compgen -W \"%1\" -- \"$cur\")) ;;\n"
                             "    esac\n"
                             "}\n"
                             "complete -F _velocast_cli velocast-cli\n")
                  .arg(topNames().join(QLatin1Char(' ')));
    return script;
}

// zsh reads the bash script through its own bashcompinit.
QString zsh()
{
    // "#compdef" has to be the first line for zsh to recognise the file, and bashcompinit has to
    // run before the bash part, because it defines the "complete" that part ends with.
    return QStringLiteral("#compdef velocast-cli\n"
                          "# zsh completion for velocast-cli, made by \"velocast-cli completion zsh\".\n"
                          "autoload -U +X bashcompinit && bashcompinit\n")
           + bash();
}

QString fishValues(Kind kind)
{
    // Each text starts with a space, as it is put straight behind other arguments of "complete".
    // There -r says that a value must follow, -f keeps file names out, and -F lets them in again
    // in spite of the general -f at the top of the script.
    switch (kind) {
    case Kind::File: return QStringLiteral(" -r -F");
    case Kind::Folder: return QStringLiteral(" -r -a '(__fish_complete_directories)'");
    case Kind::Run: return QStringLiteral(" -r -f -a '(__velocast_cli_numbers history)'");
    case Kind::Version: return QStringLiteral(" -r -f -a '(__velocast_cli_numbers database list)'");
    case Kind::Format: return QStringLiteral(" -r -f -a 'table csv json'");
    case Kind::Other: return QStringLiteral(" -r -f");
    case Kind::Nothing: break;
    }
    return QStringLiteral(" -f");
}

QString fishQuoted(QString text)
{
    // Backslashes go first: done after the quotes, the step would double the backslash just put
    // before a quote, and that quote would end the string. "it's" becomes 'it\'s'.
    return QLatin1Char('\'')
           + text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"))
           + QLatin1Char('\'');
}

QString fish()
{
    // In __velocast_cli_is, $words[1] is the program itself, so the command's words start at 2:
    // for "database diff" the function compares $words[2..3]. The word under the cursor is not
    // counted, which is why a count of 1 means that the command is still being typed.
    QString script = QStringLiteral(
        "# fish completion for velocast-cli, made by \"velocast-cli completion fish\".\n"
        "function __velocast_cli_numbers\n"
        "    velocast-cli $argv --format csv 2>/dev/null | tail -n +2 | cut -d, -f1 | string trim\n"
        "end\n"
        "# True when the words typed so far name exactly this command.\n"
        "function __velocast_cli_is\n"
        "    set -l words (commandline -opc)\n"
        "    set -l named (string join ' ' -- $words[2..(math (count $argv) + 1)])\n"
        "    test \"$named\" = \"$argv\"\n"
        "end\n"
        "complete -c velocast-cli -f\n"
        "complete -c velocast-cli -n 'test (count (commandline -opc)) -eq 1' -s h -l help -d 'Show the help'\n"
        "complete -c velocast-cli -n 'test (count (commandline -opc)) -eq 1' -s V -l version -d 'Show the version'\n");
    for (const auto &command : Command::commands()) {
        script += QStringLiteral("complete -c velocast-cli -n 'test (count (commandline -opc)) -eq 1' -a %1 -d %2\n")
                      .arg(command->name(), fishQuoted(command->description()));
        // A member is offered when exactly two words stand before the cursor, the program and its
        // group.
        for (Command *member : command->subCommands())
            script += QStringLiteral("complete -c velocast-cli -n 'test (count (commandline -opc)) -eq 2; and "
                                     "__velocast_cli_is %1' -a %2 -d %3\n")
                          .arg(command->name(), member->name().section(QLatin1Char(' '), -1),
                               fishQuoted(member->description()));
    }
    for (const Entry &entry : entries()) {
        // A group has no options of its own, and its next word is dealt with above.
        if (!entry.command->subCommands().empty())
            continue;
        // Quoted as a whole further down, because -n takes its condition as one argument, spaces
        // included.
        const QString condition = QStringLiteral("__velocast_cli_is %1").arg(entry.name);
        for (const QCommandLineOption &option : entry.command->options()) {
            QString names;
            // fish takes names without dashes: "h" and "help" become " -s h -l help".
            for (const QString &name : option.names())
                names += (name.size() == 1 ? QStringLiteral(" -s ") : QStringLiteral(" -l ")) + name;
            // All four texts go into one arg() call, so a percent sign with a digit inside a
            // description is not taken for a place to fill.
            script += QStringLiteral("complete -c velocast-cli -n %1%2%3 -d %4\n")
                          .arg(fishQuoted(condition), names, fishValues(kindOf(option.valueName())),
                               fishQuoted(option.description()));
        }
        const Kind kind = positionalKind(*entry.command);
        // Arguments of the kinds not named here get no rule, and the general -f then keeps file
        // names from being offered.
        if (kind == Kind::File)
            script += QStringLiteral("complete -c velocast-cli -n %1 -F\n").arg(fishQuoted(condition));
        else if (kind == Kind::Run || kind == Kind::Version)
            script += QStringLiteral("complete -c velocast-cli -n %1%2\n")
                          .arg(fishQuoted(condition), fishValues(kind).remove(QStringLiteral(" -r")));
    }
    return script;
}

} // namespace

std::optional<QString> forShell(const QString &shell)
{
    // The names are compared exactly, so "Bash" is not known.
    if (shell == QLatin1String("bash"))
        return bash();
    if (shell == QLatin1String("zsh"))
        return zsh();
    if (shell == QLatin1String("fish"))
        return fish();
    return std::nullopt;
}

} // namespace CompletionScript
