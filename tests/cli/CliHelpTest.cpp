/*
 * Holds the help, manual page, usage errors and version text of velocast-cli to what is written
 * down here. One table of commands and options is compared with each command's own help, with the
 * overview and with the source of the manual page. Option names are compared as whole sets, so an
 * option missing on either side fails. The readers of help and manual rely on layout: unindented
 * headings, two spaces after an option's label, and .TP lines. A new command or option therefore
 * has to be entered in the table as well as in the manual.
 */
#include "CliProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every command and the options it accepts, as a person looks them up.
struct Declared {
    // One or two words, kept apart because each is an argument of its own; they are joined with a
    // space where the name appears in text.
    QStringList command;
    // Without --help, which listedOptions takes out of what it reads.
    QStringList options;
};

// Built once, on the first call, and shared by the tests. The bare groups "database", "indexnow"
// and "websub" have no entry, so their options and overview lines are not checked through this
// table.
const std::vector<Declared> &everyCommand()
{
    static const std::vector<Declared> all{
        {{"submit"},
         {"--title", "--url", "--email", "--description", "--category", "--database", "--not-accepted-from", "--resume",
          "--again", "--format", "--json", "--quiet", "--no-progress", "--parallel"}},
        {{"update-database"}, {}},
        {{"history"}, {"--not-accepted", "--format", "--utc", "--wide"}},
        {{"database", "list"}, {"--format", "--json", "--csv"}},
        {{"database", "diff"}, {}},
        {{"database", "use"}, {}},
        {{"database", "prune"}, {"--failed-runs", "--dry-run"}},
        {{"database", "import"}, {}},
        {{"database", "export"}, {}},
        {{"indexnow", "key"}, {"--write", "--save"}},
        {{"indexnow", "check"}, {"--key", "--key-location", "--site"}},
        {{"indexnow", "submit"},
         {"--from-file", "--sitemap", "--sitemap-timeout", "--key", "--key-location", "--endpoint", "--format",
          "--json", "--changed", "--dry-run", "--max-wait"}},
        {{"indexnow", "resume"}, {"--key", "--format", "--json"}},
        {{"indexnow", "status"}, {"--format"}},
        {{"indexnow", "history"}, {"--not-accepted", "--format"}},
        {{"ping"}, {"--name", "--url", "--feed", "--changed-page", "--services", "--format"}},
        {{"websub", "publish"}, {"--hub"}},
        {{"completion"}, {}},
        {{"help"}, {}},
    };
    return all;
}

// "--a --b", sorted, for a readable failure.
std::string listed(const QSet<QString> &names)
{
    // A QSet has no fixed order; without sorting, two equal sets could give different strings and
    // fail the comparison.
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted.join(' ').toStdString();
}

QStringList lines(const QByteArray &text)
{
    // Drops empty lines, which suits the width and count checks. The usage error test splits its
    // text itself because there the empty piece at the end counts.
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The long option names of a help's "Options:" part, --help left out.
QSet<QString> listedOptions(const QByteArray &help)
{
    QSet<QString> names;
    // True between the "Options:" heading and the next line that does not begin with a space. An
    // empty line is such a line too, so it ends the part.
    bool inOptions = false;
    static const QRegularExpression longName(QStringLiteral("--[a-z-]+"));
    for (const QString &line : QString::fromUtf8(help).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            inOptions = line == QLatin1String("Options:");
        else if (inOptions && line.trimmed().startsWith(QLatin1Char('-'))) {
            // The label ends at the first double space: "-h, --help  Shows this" gives "-h,
            // --help". An option that is merely mentioned in a description is thus not counted as
            // declared.
            const QString label = line.trimmed().section(QStringLiteral("  "), 0, 0);
            for (auto match = longName.globalMatch(label); match.hasNext();)
                names.insert(match.next().captured());
        }
    }
    names.remove(QStringLiteral("--help"));
    return names;
}

// Each command's help is its own and comes from its declarations, the same by --help and by
// "help"; it names exactly the options the command takes and fits 80 columns.
TEST(CliHelpTest, EveryCommandHelpNamesExactlyItsOptions)
{
    for (const Declared &declared : everyCommand()) {
        const std::string name = declared.command.join(' ').toStdString();
        SCOPED_TRACE(name);
        // The same command asked both ways, for example "database list --help" and "help database
        // list".
        const auto byOption = CliProcess::run(declared.command + QStringList{"--help"});
        const auto byCommand = CliProcess::run(QStringList{"help"} + declared.command);
        ASSERT_TRUE(byOption.finished && byCommand.finished);
        EXPECT_EQ(byOption.exitCode, 0);
        EXPECT_TRUE(byOption.err.isEmpty()) << byOption.err.toStdString();
        // Equal byte for byte, so the checks below need to read only one of the two.
        EXPECT_EQ(byOption.out, byCommand.out);
        EXPECT_TRUE(byOption.out.startsWith("Usage: velocast-cli " + declared.command.join(' ').toUtf8()))
            << byOption.out.toStdString();
        const QStringList expected = declared.options;
        // Fails both for an option the help leaves out and for one the table does not know.
        EXPECT_EQ(listed(listedOptions(byOption.out)), listed(QSet<QString>(expected.begin(), expected.end())))
            << byOption.out.toStdString();
        for (const QString &line : lines(byOption.out))
            EXPECT_LE(line.size(), 80) << line.toStdString();
    }
}

// The list of commands has one line for each, and nothing more of their options.
TEST(CliHelpTest, OverviewListsEveryCommandOnOneLine)
{
    for (const QStringList &arguments : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"help"}}) {
        const auto result = CliProcess::run(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.err.isEmpty());
        const QStringList shown = lines(result.out);
        for (const Declared &declared : everyCommand()) {
            // The line has to start with this, so "  submit  " does not match the line of
            // "indexnow submit". The two spaces at the end make sure that the whole name was
            // matched.
            const QString lead = QStringLiteral("  ") + declared.command.join(' ') + QStringLiteral("  ");
            EXPECT_EQ(
                std::count_if(shown.begin(), shown.end(), [&](const QString &line) { return line.startsWith(lead); }),
                1)
                << lead.toStdString();
        }
        for (const QString &line : shown)
            EXPECT_LE(line.size(), 80) << line.toStdString();
        // One long option stands for the rest here.
        EXPECT_FALSE(result.out.contains("--not-accepted-from")) << "the options are in each command's own help";
    }
    // A group's help lists its sub-commands.
    const auto group = CliProcess::run({"database", "--help"});
    EXPECT_EQ(group.exitCode, 0);
    for (const char *member :
         {"database list", "database diff", "database use", "database prune", "database import", "database export"})
        EXPECT_TRUE(group.out.contains(member)) << member;
}

// The manual page describes the options the commands declare, no more and no fewer.
TEST(CliHelpTest, ManualPageListsTheDeclaredOptions)
{
    // The macro has to be a string literal with the path of the manual's source, since
    // QStringLiteral accepts nothing else.
    QFile page(QStringLiteral(VELOCAST_CLI_MANUAL_SOURCE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    // Searching from start + 1 steps past the OPTIONS heading, which would otherwise be found
    // again as its own end.
    const qsizetype end = text.indexOf(QStringLiteral("\n.SH "), start + 1);
    ASSERT_GT(start, 0);
    const QStringList section = text.mid(start, end - start).split(QLatin1Char('\n'));
    QSet<QString> described;
    // The manual writes each hyphen as \-, so what this matches looks like \-\-failed\-runs.
    // Taking out the backslashes below leaves --failed-runs, as in the table.
    static const QRegularExpression longName(QStringLiteral("\\\\-\\\\-[a-z\\\\-]+"));
    // The option a .TP entry describes stands on the line after it.
    for (qsizetype i = 0; i + 1 < section.size(); ++i) {
        if (section.at(i) != QLatin1String(".TP"))
            continue;
        for (auto match = longName.globalMatch(section.at(i + 1)); match.hasNext();)
            described.insert(match.next().captured().remove(QLatin1Char('\\')));
    }
    // The manual describes these two, but the table has neither. As this is one set for all
    // commands, an option that several share, such as --format, counts once, and the manual is not
    // checked command by command.
    QSet<QString> declared{QStringLiteral("--help"), QStringLiteral("--version")};
    for (const Declared &command : everyCommand())
        for (const QString &option : command.options)
            declared.insert(option);
    EXPECT_EQ(listed(described), listed(declared));
}

// A usage error is the reason and where the help is: two lines, whatever was wrong.
TEST(CliHelpTest, UsageErrorIsTwoLinesThatNameTheCommand)
{
    // The speaker is the deepest command that was recognised: "database frobnicate" is answered by
    // "velocast-cli database", but "database list --json --csv" by "velocast-cli database list".
    // No arguments at all is an error as well.
    const struct {
        QStringList arguments;
        QString speaker;
    } cases[] = {
        {{}, "velocast-cli"},
        {{"--frobnicate"}, "velocast-cli"},
        {{"frobnicate"}, "velocast-cli"},
        {{"help", "frobnicate"}, "velocast-cli help"},
        {{"submit", "--frobnicate"}, "velocast-cli submit"},
        {{"submit", "--not-accepted-from", "1", "--resume", "1"}, "velocast-cli submit"},
        {{"submit", "--resume", "last"}, "velocast-cli submit"},
        {{"submit", "a.vlf", "b.vlf"}, "velocast-cli submit"},
        {{"history", "--format", "xml"}, "velocast-cli history"},
        {{"history", "--not-accepted"}, "velocast-cli history"},
        {{"update-database", "extra"}, "velocast-cli update-database"},
        {{"database"}, "velocast-cli database"},
        {{"database", "frobnicate"}, "velocast-cli database"},
        {{"database", "list", "--json", "--csv"}, "velocast-cli database list"},
        {{"database", "list", "--format", "xml"}, "velocast-cli database list"},
        {{"database", "prune", "--failed-runs", "0"}, "velocast-cli database prune"},
        {{"indexnow"}, "velocast-cli indexnow"},
        {{"indexnow", "frobnicate"}, "velocast-cli indexnow"},
        {{"indexnow", "key", "extra"}, "velocast-cli indexnow key"},
        {{"indexnow", "key", "--write"}, "velocast-cli indexnow key"},
        {{"indexnow", "check", "--endpoint", "http://127.0.0.1/"}, "velocast-cli indexnow check"},
        {{"indexnow", "submit"}, "velocast-cli indexnow submit"},
        {{"indexnow", "submit", "https://127.0.0.1/a", "--format", "csv", "--json"}, "velocast-cli indexnow submit"},
        {{"indexnow", "resume", "1", "--format", "xml"}, "velocast-cli indexnow resume"},
        {{"indexnow", "status", "--format", "xml"}, "velocast-cli indexnow status"},
        {{"indexnow", "history", "--not-accepted"}, "velocast-cli indexnow history"},
        {{"indexnow", "history", "first"}, "velocast-cli indexnow history"},
        {{"indexnow", "history", "1", "2"}, "velocast-cli indexnow history"},
        {{"ping"}, "velocast-cli ping"},
        {{"ping", "--name", "n", "--url", "example.com"}, "velocast-cli ping"},
        {{"ping", "--name", "n", "--url", "http://127.0.0.1/", "--format", "csv"}, "velocast-cli ping"},
        {{"websub"}, "velocast-cli websub"},
        {{"websub", "publish"}, "velocast-cli websub publish"},
        {{"websub", "publish", "http://127.0.0.1/feed.xml", "--hub", "hub"}, "velocast-cli websub publish"},
    };
    for (const auto &c : cases) {
        const std::string called = c.arguments.join(' ').toStdString();
        const auto result = CliProcess::run(c.arguments);
        ASSERT_TRUE(result.finished);
        // A command line that cannot be understood gives 2, apart from the 1 that the database
        // tests expect when a change is refused.
        EXPECT_EQ(result.exitCode, 2) << called;
        // The message goes to the error output alone, so a program reading the normal output gets
        // nothing to mistake for a result.
        EXPECT_TRUE(result.out.isEmpty()) << called;
        const QStringList said = QString::fromUtf8(result.err).split(QLatin1Char('\n'));
        // Two lines that each end in a newline split into three pieces, the last one empty. This
        // has to be an ASSERT because the pieces are read by index below.
        ASSERT_EQ(said.size(), 3) << called << "\n" << result.err.toStdString();
        EXPECT_TRUE(said.at(0).startsWith(c.speaker + QStringLiteral(": "))) << said.at(0).toStdString();
        // Skips the colon and the space: "velocast-cli ping" has 17 characters, so the reason
        // starts at index 19.
        const QChar first = said.at(0).at(c.speaker.size() + 2);
        // The reason goes on from the speaker's name and so has no capital; it may also open with
        // a quoted argument or an option.
        EXPECT_TRUE(first.isLower() || first == QLatin1Char('\'') || first == QLatin1Char('-'))
            << said.at(0).toStdString();
        EXPECT_EQ(said.at(1), QStringLiteral("Try '%1 --help'.").arg(c.speaker)) << called;
        EXPECT_TRUE(said.at(2).isEmpty());
    }
}

TEST(CliHelpTest, VersionByEitherName)
{
    const auto longName = CliProcess::run({"--version"});
    const auto shortName = CliProcess::run({"-V"});
    EXPECT_EQ(shortName.exitCode, 0);
    // The long form is judged through the short one: with equal output, the checks on the short
    // form's text hold for both.
    EXPECT_EQ(shortName.out, longName.out);
    EXPECT_TRUE(shortName.out.startsWith("velocast-cli "));
}

} // namespace
