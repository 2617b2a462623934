/*
 * Reads the last answers from the history database, lists them, and then draws key warnings from
 * the same answers. Each row is built with eight values in the order of StatusColumns, whatever
 * the format; the column list handed to the listing is what differs between the table and the
 * stored forms.
 */
#include "cli/IndexNowStatusCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/Listing.h"
#include "cli/OutputFormat.h"
#include "core/history/AnnouncementQueries.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/HistoryTime.h"
#include "core/indexnow/KeyHealth.h"

namespace {

const QCommandLineOption FormatOption = OutputFormat::option(QStringLiteral("a table without it."));

// A missing time and an invalid one both become null, so that the stored forms tell "no time"
// apart from any text.
QJsonValue storedTime(const std::optional<QDateTime> &time)
{
    return time && time->isValid() ? QJsonValue(HistoryTime::text(*time)) : QJsonValue(QJsonValue::Null);
}

// Named as the ledger's columns; the table shows the answer and its time as a person reads them.
const QList<Listing::Column> StatusColumns{
    {QStringLiteral("host"), QStringLiteral("Host")},
    {QStringLiteral("endpoint"), QStringLiteral("Service")},
    {QStringLiteral("http_status"), {}},
    {QStringLiteral("transfer_error"), {}},
    {QStringLiteral("answered_at"), {}},
    {QStringLiteral("key_refused_since"), {}},
    {QStringLiteral("answer"), QStringLiteral("Answer")},
    {QStringLiteral("when"), QStringLiteral("When")},
};

} // namespace

IndexNowStatusCommand::IndexNowStatusCommand()
    : Command(QStringLiteral("indexnow status"), QStringLiteral("Show the last IndexNow answer per host and service."))
{
}

QStringList IndexNowStatusCommand::details() const
{
    return {QStringLiteral("One line per host and service: the last answer and when it came. A key that was "
                           "accepted and is now refused (403 or 422) is said on standard error.")};
}

QList<QCommandLineOption> IndexNowStatusCommand::options() const
{
    return {FormatOption};
}

int IndexNowStatusCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const auto chosen = OutputFormat::chosen(parser, FormatOption, {});
    if (const int *status = std::get_if<int>(&chosen))
        return *status;
    const Listing::Format format = std::get<0>(chosen).value_or(Listing::Format::Table);
    const auto opened = HistoryDatabase::open(locations.historyFile);
    if (!opened) {
        Console::error(Console::lowerFirst(opened.error()));
        return ExitStatus::Failure;
    }
    const auto answers = AnnouncementQueries::hostAnswers(opened.value()->connection());
    if (!answers) {
        Console::error(Console::lowerFirst(answers.error()));
        return ExitStatus::Failure;
    }
    // Only the table is replaced by a sentence. CSV and JSON go on through the listing with no
    // rows, so a script reading them does not meet a special case.
    if (answers.value().isEmpty() && format == Listing::Format::Table) {
        Console::err(QStringLiteral("Nothing has been announced to IndexNow yet.\n"));
        return ExitStatus::Success;
    }
    // The table's own columns stay out of CSV and JSON, which keep the stored values.
    QList<Listing::Column> columns = StatusColumns;
    // Cuts the eight columns to six by dropping the last two, "answer" and "when". Those two must
    // therefore stay at the end of StatusColumns; a new stored column belongs before them.
    if (format != Listing::Format::Table)
        columns.resize(columns.size() - 2);
    Listing listing(format, columns);
    // Long service addresses and host names give up their middle to fit the terminal.
    listing.fitTo(Listing::PipedWidth, {QStringLiteral("endpoint"), QStringLiteral("host")});
    for (const AnnouncementQueries::HostAnswer &answer : answers.value()) {
        // A status of 0 means that no HTTP answer came, and the transfer error tells why: 403 is
        // shown as "403", while 0 with the error "timed out" is shown as "no answer (timed out)".
        const QString status = answer.httpStatus != 0 ? QString::number(answer.httpStatus)
                                                      : QStringLiteral("no answer (%1)").arg(answer.transferError);
        // Values are matched to columns by position, so a change here needs the same change in
        // StatusColumns. A status of 0 is given as null rather than as a number no service sent.
        listing.add({answer.host, answer.endpoint,
                     answer.httpStatus != 0 ? QJsonValue(answer.httpStatus) : QJsonValue(QJsonValue::Null),
                     answer.transferError.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(answer.transferError),
                     storedTime(answer.answeredAt), storedTime(answer.keyRefusedSince), status,
                     KeyHealth::timeText(answer.answeredAt)});
    }
    listing.finish();
    // The warnings come after the finished listing and in every format. They leave the exit status
    // alone: Success means that the ledger could be read, not that the services accepted the key.
    for (const QString &warning : KeyHealth::warnings(answers.value()))
        Console::error(warning);
    return ExitStatus::Success;
}
