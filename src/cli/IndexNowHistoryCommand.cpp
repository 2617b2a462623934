/*
 * Prints the recorded announcements, or the addresses of one of them with each service's answer.
 * The optional ID selects the listing, and the command line is checked before the history database
 * is opened. Records pass through HistoryOutput, which writes CSV and JSON from the stored values
 * and asks a small function for the cells of the table. Announcements are read in one go,
 * addresses in portions. Both listings need finish() at the end, since the table is not printed
 * before it.
 */
#include "cli/IndexNowHistoryCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryCells.h"
#include "cli/HistoryOutput.h"
#include "cli/Listing.h"
#include "cli/OutputFormat.h"
#include "core/history/AnnouncementColumns.h"
#include "core/history/AnnouncementHistory.h"
#include "core/history/HistoryDatabase.h"

namespace {

const QCommandLineOption NotAcceptedOption(
    QStringLiteral("not-accepted"),
    QStringLiteral("Only the addresses of ID no service accepted (unsent, refused, failed)."));
const QCommandLineOption FormatOption = OutputFormat::option(QStringLiteral("a table without it."));

// The columns the table shows, named as CSV and JSON name them; CSV and JSON give every
// exported column of the ledger's table with the stored values.
const QList<Listing::Column> AnnouncementTableColumns{
    {QStringLiteral("id"), QStringLiteral("ID"), true},
    {QStringLiteral("started_at"), QStringLiteral("Started"), false},
    {QStringLiteral("channel"), QStringLiteral("Channel"), false},
    {QStringLiteral("outcome"), QStringLiteral("Outcome"), false},
    {QStringLiteral("front_end"), QStringLiteral("From"), false},
    {QStringLiteral("source"), QStringLiteral("Source"), false},
    {QStringLiteral("addresses"), QStringLiteral("Addresses"), true},
    {QStringLiteral("skipped"), QStringLiteral("Skipped"), true},
    {QStringLiteral("source_name"), QStringLiteral("Named"), false},
};

// Each row is one address at one service, so an address can appear several times, once for each
// service. The state cell also takes in the HTTP status, which has no column of its own here.
const QList<Listing::Column> AddressTableColumns{
    {QStringLiteral("endpoint"), QStringLiteral("Service"), false},
    {QStringLiteral("address"), QStringLiteral("Address"), false},
    {QStringLiteral("state"), QStringLiteral("State"), false},
    {QStringLiteral("attempts"), QStringLiteral("Attempts"), true},
    {QStringLiteral("answered_at"), QStringLiteral("Answered"), false},
};

} // namespace

IndexNowHistoryCommand::IndexNowHistoryCommand()
    : Command(QStringLiteral("indexnow history"),
              QStringLiteral("List the recorded announcements, or the addresses of one."))
{
}

QStringList IndexNowHistoryCommand::details() const
{
    return {QStringLiteral("Without ID, lists the recorded announcements, newest first: IndexNow's, and the update-service "
                           "pings and WebSub publishes (their channel says which); with ID, its addresses for each "
                           "service, with the answer, the attempts and when it came.")};
}

QStringList IndexNowHistoryCommand::examples() const
{
    return {QStringLiteral("velocast-cli indexnow history"),
            QStringLiteral("velocast-cli indexnow history 12 --not-accepted"),
            QStringLiteral("velocast-cli indexnow history 12 --format csv > announced.csv")};
}

QList<QCommandLineOption> IndexNowHistoryCommand::options() const
{
    return {NotAcceptedOption, FormatOption};
}

int IndexNowHistoryCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    // The result is either an exit status to return at once or an optional format. Testing for the
    // int first keeps std::get<0> from throwing, and an empty optional falls back to the table.
    const auto chosen = OutputFormat::chosen(parser, FormatOption, {});
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    const Listing::Format format = std::get<0>(chosen).value_or(Listing::Format::Table);
    std::optional<qint64> id;
    if (!parser.positionalArguments().isEmpty()) {
        bool ok = false;
        id = parser.positionalArguments().first().toLongLong(&ok);
        // Text that is no number, or one beyond 64 bits, clears ok; 0 converts without trouble and
        // is caught by the second test.
        if (!ok || *id <= 0)
            return usageError(QStringLiteral("not an announcement number: ") + parser.positionalArguments().first());
    }
    // The list of announcements has no accepted or unaccepted addresses to choose between, so the
    // filter is turned down there instead of being ignored.
    if (parser.isSet(NotAcceptedOption) && !id)
        return usageError(QStringLiteral("--not-accepted needs an ID"));

    const auto database = HistoryDatabase::open(locations.historyFile);
    if (!database) {
        Console::error(QStringLiteral("the run history cannot be opened: ") + database.error());
        return ExitStatus::Failure;
    }
    const AnnouncementHistory history(database.value());
    // Both listings share this, so a failed read gives the same message and status wherever it
    // happens. It takes only the reason, because the results it serves have different types.
    const auto unreadable = [](const QString &reason) {
        Console::error(QStringLiteral("the run history cannot be read: ") + reason);
        return ExitStatus::Failure;
    };

    if (!id) {
        const auto announcements = history.announcements();
        if (!announcements)
            return unreadable(announcements.error());
        HistoryOutput<AnnouncementRecord> output(
            format, AnnouncementColumns::announcements(), AnnouncementTableColumns, [](const QJsonObject &stored) {
                QList<QJsonValue> cells;
                // Going through the column list keeps cells and headings in step: a column added
                // to AnnouncementTableColumns gets its stored value here without further work.
                // Only the start time is rewritten, as local time to the minute, since this
                // command has no --utc. The QJsonValue around it gives both branches of the
                // condition the same type.
                for (const Listing::Column &column : AnnouncementTableColumns)
                    cells.append(column.name == QLatin1String("started_at")
                                     ? QJsonValue(HistoryCells::time(stored[column.name], false))
                                     : stored[column.name]);
                return cells;
            });
        // On a terminal of 80 columns: where it was started from, then what kind of source the
        // name is, matter least beside what was announced and how it went.
        output.fitTo(Listing::PipedWidth, {QStringLiteral("source_name")},
                     {QStringLiteral("front_end"), QStringLiteral("source")});
        output.add(announcements.value());
        output.finish();
        return ExitStatus::Success;
    }

    // The outer result tells whether the read worked, the inner one whether an announcement with
    // this ID exists. The second case is the caller's mistake and so gets another exit status.
    const auto found = history.announcement(*id);
    if (!found)
        return unreadable(found.error());
    // An announcement that is not there is a wrong argument, as an unknown run is.
    if (!found.value()) {
        Console::error(QStringLiteral("there is no announcement %1 in the history").arg(*id));
        return ExitStatus::Usage;
    }
    // The state in words with the status ("refused 403 Forbidden"); CSV and JSON keep them apart.
    HistoryOutput<AnnouncedAddress> output(
        format, AnnouncementColumns::addresses(), AddressTableColumns, [](const QJsonObject &stored) {
            // These five cells have to follow the order of AddressTableColumns. The empty third
            // argument is a null value, so result() adds no error text; an accepted address shows
            // no status either. Where no answer time was stored, the last cell stays empty.
            return QList<QJsonValue>{
                stored[QStringLiteral("endpoint")], stored[QStringLiteral("address")],
                HistoryCells::result(stored[QStringLiteral("state")], stored[QStringLiteral("http_status")], {}),
                stored[QStringLiteral("attempts")], HistoryCells::time(stored[QStringLiteral("answered_at")], false)};
        });
    // Only the service and the address may be shortened. No column is named to be left out, so the
    // state, attempts and answer time stay in the table.
    output.fitTo(Listing::PipedWidth, {QStringLiteral("endpoint"), QStringLiteral("address")});
    AnnouncementHistory::AddressPage page;
    // The limit bounds one read, not the whole listing. The filter is part of the request, so the
    // limit counts the rows that remain after it.
    page.limit = 10000;
    page.onlyNotAccepted = parser.isSet(NotAcceptedOption);
    for (;;) {
        const auto read = history.addresses(*id, page);
        // Portions already added in CSV or JSON have been written by now, so output can precede
        // this error; a table has printed nothing yet.
        if (!read)
            return unreadable(read.error());
        output.add(read.value());
        // Fewer rows than the limit mean the end. For 12000 rows the second read brings 2000 and
        // stops. For exactly 10000 the second read is empty and stops as well, so after() is not
        // given an empty portion.
        if (read.value().size() < page.limit)
            break;
        // after() works out where the next read starts from the rows just read and the current
        // request. It has to replace page before the loop goes round, or the same rows would be
        // read again.
        page = AnnouncementHistory::after(read.value(), page);
    }
    // For CSV this also writes the column names if no header has gone out yet.
    output.finish();
    return ExitStatus::Success;
}
