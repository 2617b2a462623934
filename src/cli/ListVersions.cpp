#include "cli/ListVersions.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JsonLine.h"
#include "cli/Listing.h"
#include "core/history/HistoryTime.h"

namespace {

const QCommandLineOption JsonOption(QStringLiteral("json"), QStringLiteral("One JSON object per version."));
const QCommandLineOption CsvOption(QStringLiteral("csv"), QStringLiteral("CSV with a header line."));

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
        HistoryTime::text(version.savedAt),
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

QList<QCommandLineOption> ListVersions::options() const
{
    return {JsonOption, CsvOption};
}

int ListVersions::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    if (parser.isSet(JsonOption) && parser.isSet(CsvOption))
        return usageError(QStringLiteral("--json and --csv cannot be used together"));
    const Listing::Format format = parser.isSet(JsonOption)  ? Listing::Format::Json
                                   : parser.isSet(CsvOption) ? Listing::Format::Csv
                                                             : Listing::Format::Table;
    std::optional<DatabaseStore> store = openStore(locations);
    if (!store)
        return ExitStatus::Failure;
    const auto versions = store->versions();
    if (!versions) {
        Console::err(versions.error() + QLatin1Char('\n'));
        return ExitStatus::Failure;
    }
    Listing listing(format, Columns);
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
