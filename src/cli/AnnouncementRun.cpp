/*
 * Turns the signals of a running announcement into output and an exit status. run connects its
 * handlers before it calls start, then stays in a local event loop until the announcement has
 * finished. Each answer goes through show, which writes a line at once in table form and otherwise
 * hands a row to the listing. finish then closes the listing, writes the summary and chooses the
 * status; the count of stop signals, kept in run, decides both when to stop and whether the run
 * ends as interrupted.
 */
#include "cli/AnnouncementRun.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JsonLine.h"
#include "cli/SignalPipe.h"
#include "core/history/HistoryTime.h"
#include "core/indexnow/IndexNowAnnouncement.h"
#include "core/indexnow/IndexNowRetryPolicy.h"

#include <QEventLoop>

#include <unistd.h>

namespace {

// 1000 ms gives "1 second", 1500 ms "1.5 seconds" and 0 ms "0 seconds".
QString seconds(std::chrono::milliseconds wait)
{
    const double value = double(wait.count()) / 1000.0;
    return value == 1.0 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(value);
}

// The first of three batches, with one address for example.org, starts "1/3 example.org (1
// address): ". The four texts go into a single arg call, so a percent sign followed by a digit in
// the host or answer is not taken for a place marker.
QString batchLine(const IndexNowBatchOutcome &outcome, bool severalEndpoints)
{
    // Status 0 means that there is no HTTP status to show, so the text stands alone.
    QString answer = outcome.status != 0 ? QString::number(outcome.status) + QLatin1Char(' ') + outcome.text
                                         : outcome.text;
    // This case must be tested before the plain retry, since retryIn is set in both. An outcome
    // marked outOfTime has to carry retryIn, as it is read here without a test.
    if (outcome.outOfTime)
        answer += QStringLiteral(" Not tried again: the wait of %1 would end after --max-wait.")
                      .arg(seconds(*outcome.retryIn));
    else if (outcome.retryIn)
        answer += QStringLiteral(" Attempt %1 of %2; trying again in %3.")
                      .arg(outcome.attempt)
                      .arg(IndexNowRetryPolicy::MaximumAttempts)
                      .arg(seconds(*outcome.retryIn));
    const QString where = severalEndpoints ? QStringLiteral(" to ") + outcome.endpoint : QString();
    return QStringLiteral("%1/%2 %4 (%3 %5)%6: %7\n")
        .arg(outcome.index + 1)
        .arg(outcome.batchCount)
        .arg(outcome.urlCount)
        .arg(outcome.host, outcome.urlCount == 1 ? QStringLiteral("address") : QStringLiteral("addresses"), where,
             answer);
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString counted(qsizetype count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

// The order is a contract with show, which adds its values by position: a column added, moved or
// removed here needs the same change there.
const QList<Listing::Column> &AnnouncementRun::answerColumns()
{
    static const QList<Listing::Column> columns{
        {QStringLiteral("batch"), {}},          {QStringLiteral("batches"), {}},
        {QStringLiteral("endpoint"), {}},       {QStringLiteral("host"), {}},
        {QStringLiteral("addresses"), {}},      {QStringLiteral("attempt"), {}},
        {QStringLiteral("http_status"), {}},    {QStringLiteral("reason"), {}},
        {QStringLiteral("transfer_error"), {}}, {QStringLiteral("retry_after"), {}},
        {QStringLiteral("retry_in_ms"), {}},    {QStringLiteral("started_at"), {}},
        {QStringLiteral("total_ms"), {}},       {QStringLiteral("text"), {}},
    };
    return columns;
}

AnnouncementRun::AnnouncementRun(IndexNowAnnouncement &announcement, SignalPipe &signalPipe, Listing::Format format)
    : m_announcement(announcement)
    , m_signals(signalPipe)
    , m_answers(format, answerColumns())
    , m_format(format)
{
}

void AnnouncementRun::show(const IndexNowBatchOutcome &outcome)
{
    if (m_format == Listing::Format::Table) {
        Console::out(batchLine(outcome, m_announcement.endpoints().size() > 1));
        return;
    }
    // Fourteen values in the order of answerColumns. What an answer lacks is passed as null, not
    // left out, so that later values stay under their own columns.
    m_answers.add({
        qint64(outcome.index + 1),
        qint64(outcome.batchCount),
        outcome.endpoint,
        outcome.host,
        qint64(outcome.urlCount),
        outcome.attempt,
        outcome.status != 0 ? QJsonValue(outcome.status) : QJsonValue(QJsonValue::Null),
        textOrNull(outcome.reasonPhrase),
        textOrNull(outcome.transferError),
        textOrNull(outcome.retryAfter),
        outcome.retryIn ? QJsonValue(qint64(outcome.retryIn->count())) : QJsonValue(QJsonValue::Null),
        HistoryTime::text(outcome.startedAt),
        outcome.totalMs,
        outcome.text,
    });
}

int AnnouncementRun::run(const std::function<std::optional<int>()> &start)
{
    // As for submit: the first signal lets the request out get its answer and sends nothing
    // after it (a retry that waits is given up at once); a second one gives that request up.
    int signalsReceived = 0;
    // This connection has no receiver object to end it, and its lambda refers to locals of run. It
    // must be disconnected on each way out, or a later signal would reach variables that are gone.
    // The other connections end with the loop.
    const QMetaObject::Connection onSignal = QObject::connect(&m_signals, &SignalPipe::received, [&](int) {
        ++signalsReceived;
        if (signalsReceived > 1 || m_announcement.isWaiting())
            m_announcement.stop();
    });
    QEventLoop loop;
    QObject::connect(&m_announcement, &IndexNowAnnouncement::answered, &loop, [&](const IndexNowBatchOutcome &outcome) {
        show(outcome);
        // After a first signal the answer just shown is the last one wanted, so the announcement
        // is stopped before it goes on to another batch or retry.
        if (signalsReceived > 0)
            m_announcement.stop();
    });
    // At a terminal, the seconds a large announcement's last rows may take are said, and the
    // line is erased before the summary.
    const bool toTerminal = ::isatty(STDERR_FILENO) == 1;
    // Remembers that the line was written, so that the erasing sequence is sent only when there is
    // something to erase, and never into a file or pipe.
    bool recordingSaid = false;
    QObject::connect(&m_announcement, &IndexNowAnnouncement::recording, &loop, [&] {
        if (!toTerminal)
            return;
        Console::err(QStringLiteral("Writing the announcement into the history …"));
        recordingSaid = true;
    });
    // From the event loop, after start returned.
    QObject::connect(&m_announcement, &IndexNowAnnouncement::finished, &loop, [&] {
        // The carriage return goes back to the start of the line and the escape sequence clears it
        // to its end.
        if (recordingSaid)
            Console::errControl(QStringLiteral("\r\x1b[K"));
        loop.quit();
    });
    QObject::connect(&m_announcement, &IndexNowAnnouncement::notRecorded, &loop, [](const QString &reason) {
        Console::error(QStringLiteral("the announcement is not recorded: %1").arg(reason));
    });
    // When start gives a status nothing is running, so the loop is not entered and no summary is
    // written.
    if (const std::optional<int> status = start()) {
        QObject::disconnect(onSignal);
        return *status;
    }
    // A quit before exec has no effect, which is why finished has to arrive from the event loop
    // and not from within start.
    loop.exec();
    QObject::disconnect(onSignal);
    return finish(signalsReceived > 0);
}

// Standard output gets only the answers and, for JSON, a closing object. The sentences for a
// person go to standard error, so that redirected data stays readable by a program.
int AnnouncementRun::finish(bool interrupted)
{
    // The table form is a line per answer, written as each came.
    if (m_format != Listing::Format::Table)
        m_answers.finish();
    const IndexNowAnnouncement::Summary &summary = m_announcement.summary();
    if (!summary.recordFailure.isEmpty())
        Console::err(QStringLiteral("The announcement could not be recorded in full: %1\n").arg(summary.recordFailure));
    if (m_format == Listing::Format::Json) {
        JsonLine line;
        line.add(QStringLiteral("outcome"), summary.stopped ? QStringLiteral("stopped") : QStringLiteral("completed"))
            .add(QStringLiteral("addresses"), qint64(summary.addresses));
        // The skipped count appears only for an announcement of changed addresses, so a reader of
        // the JSON must not expect the field each time.
        if (summary.changedOnly)
            line.add(QStringLiteral("skipped"), qint64(summary.skipped));
        line.add(QStringLiteral("batches"), qint64(summary.requests))
            .add(QStringLiteral("accepted"), qint64(summary.accepted))
            .add(QStringLiteral("not_accepted"), qint64(summary.notAccepted()))
            .add(QStringLiteral("not_sent"), qint64(summary.notSent))
            .add(QStringLiteral("announcement"),
                 summary.announcement != 0 ? QJsonValue(summary.announcement) : QJsonValue(QJsonValue::Null));
        Console::data(line.text());
    }
    Console::err(summary.text() + QLatin1Char('\n'));
    if (summary.outOfTime)
        Console::err(QStringLiteral("Stopped: the next retry would have ended after --max-wait.\n"));
    // The hint needs a number to resume by; an announcement of 0 has none, and is also written as
    // null in the JSON above.
    if (summary.notSent > 0 && summary.announcement != 0)
        Console::err(QStringLiteral("\"velocast-cli indexnow resume %1\" sends the %2 later.\n")
                         .arg(summary.announcement)
                         .arg(counted(summary.notSent, "unsent request", "unsent requests")));
    if (m_announcement.keyRefused()) {
        for (const QString &warning : m_announcement.keyWarnings())
            Console::error(warning);
    }
    // A signal outweighs the tally: the status is the interrupted one even if every request was
    // accepted.
    if (interrupted)
        return ExitStatus::Interrupted;
    // Nothing to send counts as every request accepted.
    return summary.accepted == summary.requests ? ExitStatus::Success : ExitStatus::Failure;
}
