#include "cli/Command.h"

#include "cli/Console.h"
#include "cli/Database.h"
#include "cli/ExitStatus.h"
#include "cli/History.h"
#include "cli/IndexNow.h"
#include "cli/Submit.h"
#include "cli/UpdateDatabase.h"
#include "core/base/ApplicationInfo.h"

#include <algorithm>

Command::Command(QString name, QString description)
    : m_name(std::move(name))
    , m_description(std::move(description))
{
}

const std::vector<std::unique_ptr<Command>> &Command::commands()
{
    static const std::vector<std::unique_ptr<Command>> all = [] {
        std::vector<std::unique_ptr<Command>> list;
        list.push_back(std::make_unique<Submit>());
        list.push_back(std::make_unique<UpdateDatabase>());
        list.push_back(std::make_unique<History>());
        list.push_back(std::make_unique<Database>());
        list.push_back(std::make_unique<IndexNow>());
        return list;
    }();
    return all;
}

Command *Command::find(const QString &name)
{
    const auto &all = commands();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const auto &command) { return command->name() == name; });
    return found == all.end() ? nullptr : found->get();
}

QString Command::usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  velocast-cli submit [FILE.vlf] [--title T] [--url U] [--email E] [--description D] [--category C]\n"
        "                      [--database PATH] [--not-accepted-from RUN | --resume RUN [--again]] [--json]\n"
        "  velocast-cli update-database\n"
        "  velocast-cli history [RUN] [--not-accepted] [--format table|csv|json]\n"
        "  velocast-cli database list [--json | --csv]\n"
        "  velocast-cli database diff [A [B]]\n"
        "  velocast-cli database use A\n"
        "  velocast-cli database prune [--failed-runs K] [--dry-run]\n"
        "  velocast-cli database import FILE\n"
        "  velocast-cli database export FILE\n"
        "  velocast-cli indexnow key [--write DIR] [--save]\n"
        "  velocast-cli indexnow check [--key KEY] [--key-location URL | --site URL]\n"
        "  velocast-cli indexnow submit (URL... | --from-file FILE | --sitemap URL) [--key KEY]\n"
        "                               [--key-location URL] [--endpoint URL] [--json]\n"
        "                               [--sitemap-timeout SECONDS]\n"
        "  velocast-cli --help | --version\n"
        "\n"
        "Commands:\n"
        "  submit           Post the site's record to every page of the engine database, then to the\n"
        "                   search-engine submission service. The details come from FILE.vlf (a\n"
        "                   submission file saved by Velocast), then from the options.\n"
        "  update-database  Download the engine database (lot.vl).\n"
        "  history          List the recorded runs, newest first, or the pages of run RUN.\n"
        "  database         The kept versions of the engine database: list them (newest first, * the\n"
        "                   live one, ! one without a web address), show what B adds (+) and removes (-)\n"
        "                   against A (default: the live version against the one before it), make A the\n"
        "                   engine database again, prune the pages that failed in each of their last K\n"
        "                   runs (3), import a list of your own, or export the engine database. A\n"
        "                   version is named by its number or the beginning of its SHA-256.\n"
        "  indexnow key     Make a new IndexNow key and print it.\n"
        "  indexnow check   Fetch the key file and tell whether it holds the key.\n"
        "  indexnow submit  Announce the addresses to the IndexNow service: one request per host\n"
        "                   and per 10,000 addresses.\n"
        "\n"
        "Options of submit:\n"
        "  --title, --url, --email, --description, --category\n"
        "                           Replace that field of the site details.\n"
        "  --database PATH          Post to the pages of this engine database instead of lot.vl.\n"
        "  --not-accepted-from RUN  Post again to the pages run RUN did not get accepted.\n"
        "  --resume RUN             Post to the pages a stopped run RUN never tried.\n"
        "  --again                  Resume or resubmit a run that was resumed or resubmitted already.\n"
        "  --json                   One JSON object per finished page on standard output, then one\n"
        "                           for the run.\n"
        "Options of history:\n"
        "  --not-accepted           Only the pages of RUN that did not accept the record.\n"
        "  --format FORMAT          table (the default), csv or json.\n"
        "Options of database:\n"
        "  --json, --csv            list: one JSON object per version, or CSV.\n"
        "  --failed-runs K          prune: runs in a row a page must have failed in (3).\n"
        "  --dry-run                prune: only list the pages; write nothing.\n"
        "Options of indexnow:\n"
        "  --write DIR              Also write the key file DIR/KEY.txt, holding only the key.\n"
        "  --save                   Store the new key in the settings (and clear a stored key\n"
        "                           location); without it the settings stay as they are.\n"
        "  --key KEY, --key-location URL, --endpoint URL\n"
        "                           Use these instead of the stored settings.\n"
        "  --site URL               Check the key file /KEY.txt of this site.\n"
        "  --from-file FILE         Announce the addresses in FILE, one a line.\n"
        "  --sitemap URL            Announce the addresses a sitemap or sitemap index lists.\n"
        "  --sitemap-timeout SECONDS\n"
        "                           Give up reading the sitemaps after SECONDS in all (600).\n"
        "  --json                   One JSON object per request on standard output, then one for\n"
        "                           the submission.\n"
        "\n"
        "Exit status: 0 the run completed and every page accepted (or the command succeeded);\n"
        "1 a page refused or failed (or the command failed); 2 usage error, details refused or\n"
        "no such run or version; 3 no engine database; 130 stopped by SIGINT or SIGTERM.\n");
}

QString Command::version()
{
    return QStringLiteral("velocast-cli %1.%2.%3")
        .arg(ApplicationInfo::versionMajor())
        .arg(ApplicationInfo::versionMinor())
        .arg(ApplicationInfo::versionRevision());
}

int Command::usageError(const QString &reason)
{
    Console::err(QStringLiteral("velocast-cli: ") + reason + QStringLiteral("\n\n") + usage());
    return ExitStatus::Usage;
}

std::optional<int> Command::parse(QCommandLineParser &parser, const QStringList &arguments) const
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show the usage."));
    parser.addOption(help);
    parser.addOptions(options());
    const QString syntax = positionalSyntax();
    if (!syntax.isEmpty())
        parser.addPositionalArgument(syntax, QString(), syntax);
    // QCommandLineParser takes the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("velocast-cli")} + arguments.mid(1)))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        Console::out(usage());
        return ExitStatus::Success;
    }
    if (parser.positionalArguments().size() > maximumPositional())
        return usageError(QStringLiteral("Unexpected argument for %1: %2")
                              .arg(m_name, parser.positionalArguments().value(maximumPositional())));
    return std::nullopt;
}
