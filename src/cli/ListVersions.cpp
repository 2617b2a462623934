#include "cli/ListVersions.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryCells.h"
#include "cli/JsonLine.h"
#include "cli/Listing.h"
#include "cli/OutputFormat.h"
#include "core/history/HistoryTime.h"

#include <limits>

namespace {

const QCommandLineOption FormatOption = OutputFormat::option(QStringLiteral("a table without it."));
const QCommandLineOption JsonOption = OutputFormat::synonym(QStringLiteral("json"));
const QCommandLineOption CsvOption = OutputFormat::synonym(QStringLiteral("csv"));

// The database_versions columns, and whether lot.vl holds the version now.
const QList<Listing::Column> Columns{
    {QStringLiteral("live"), QStringLiteral("Live"), false},
    {QStringLiteral("id"), QStringLiteral("Version"), true},
    {QStringLiteral("saved_at"), QStringLiteral("Saved"), false},
    {QStringLiteral("source"), QStringLiteral("Source"), false},
    {QStringLiteral("pages"), QStringLiteral("Pages"), true},
    {QStringLiteral("web_addresses"), QStringLiteral("Web addresses"), true},
    {QStringLiteral("no_web_address"), QStringLiteral("!"), false},
    {QStringLiteral("added"), QStringLiteral("Added"), true},
    {QStringLiteral("removed"), QStringLiteral("Removed"), true},
    {QStringLiteral("parent"), QStringLiteral("From"), true},
    {QStringLiteral("sha256"), QStringLiteral("SHA-256"), false},
};

// A person reads marks and signed counts; a script reads true/false and numbers.
QList<QJsonValue> rowFor(const DatabaseVersion &version, Listing::Format format)
{
    const bool table = format == Listing::Format::Table;
    const auto mark = [table](bool set, const char *text) {
        return table ? QJsonValue(set ? QString::fromLatin1(text) : QString()) : QJsonValue(set);
    };
    return {
        mark(version.live, "*"),
        version.id,
        // To the minute, as the other tables have it; the number tells apart versions of one.
        table ? QJsonValue(HistoryCells::time(HistoryTime::text(version.savedAt), false))
              : QJsonValue(HistoryTime::text(version.savedAt)),
        VersionSources::text(version.source),
        version.pages,
        version.webAddresses,
        mark(version.hasNoWebAddress(), "!"),
        table ? QJsonValue(QStringLiteral("+%1").arg(version.added)) : QJsonValue(version.added),
        table ? QJsonValue(QStringLiteral("-%1").arg(version.removed)) : QJsonValue(version.removed),
        JsonLine::orNull(version.parent),
        // The first twelve digits name a version as surely as the whole digest.
        table ? version.sha256.left(12) : version.sha256,
    };
}

} // namespace

ListVersions::ListVersions()
    : DatabaseCommand(QStringLiteral("database list"),
                      QStringLiteral("List the kept versions of the engine database, newest first."))
{
}

QStringList ListVersions::details() const
{
    return {QStringLiteral("* marks the version lot.vl holds, ! one without any web address.")};
}

QStringList ListVersions::examples() const
{
    return {QStringLiteral("velocast-cli database list"), QStringLiteral("velocast-cli database list --format json")};
}

QList<QCommandLineOption> ListVersions::options() const
{
    return {FormatOption, JsonOption, CsvOption};
}

int ListVersions::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const auto chosen = OutputFormat::chosen(
        parser, FormatOption, {{&JsonOption, Listing::Format::Json}, {&CsvOption, Listing::Format::Csv}});
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    const Listing::Format format = std::get<0>(chosen).value_or(Listing::Format::Table);
    std::optional<DatabaseStore> store = openStore(locations);
    if (!store)
        return ExitStatus::Failure;
    const auto versions = store->versions();
    if (!versions) {
        Console::error(Console::lowerFirst(versions.error()));
        return ExitStatus::Failure;
    }
    Listing listing(format, Columns);
    // On a terminal of 80 columns: the version a restored or pruned one came from, the digest
    // (the number names a version as well) and the count of web addresses ("!" still marks a
    // version without any) matter least. Into a pipe or a file it keeps every column.
    listing.fitTo(std::numeric_limits<qsizetype>::max(), {},
                  {QStringLiteral("parent"), QStringLiteral("sha256"), QStringLiteral("web_addresses")});
    bool emptyShown = false;
    for (const DatabaseVersion &version : versions.value()) {
        listing.add(rowFor(version, format));
        emptyShown = emptyShown || version.hasNoWebAddress();
    }
    listing.finish();
    if (format == Listing::Format::Table && emptyShown)
        Console::err(QStringLiteral("! no web address: a run over that version posts to nothing.\n"));
    return ExitStatus::Success;
}
