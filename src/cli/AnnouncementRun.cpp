#include "cli/AnnouncementRun.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JsonLine.h"
#include "cli/SignalPipe.h"
#include "core/indexnow/AnnouncementRecorder.h"
#include "core/indexnow/IndexNowRetryPolicy.h"
#include "core/indexnow/IndexNowSubmission.h"

#include <QEventLoop>

#include <optional>

namespace {

QString seconds(std::chrono::milliseconds wait)
{
    const double value = double(wait.count()) / 1000.0;
    return value == 1.0 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(value);
}

QString batchLine(const IndexNowBatchOutcome &outcome, bool severalEndpoints)
{
    QString answer = outcome.status != 0 ? QString::number(outcome.status) + QLatin1Char(' ') + outcome.text
                                         : outcome.text;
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

QString batchJson(const IndexNowBatchOutcome &outcome)
{
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    };
    return JsonLine()
        .add(QStringLiteral("batch"), qint64(outcome.index + 1))
        .add(QStringLiteral("batches"), qint64(outcome.batchCount))
        .add(QStringLiteral("endpoint"), outcome.endpoint)
        .add(QStringLiteral("host"), outcome.host)
        .add(QStringLiteral("addresses"), qint64(outcome.urlCount))
        .add(QStringLiteral("attempt"), outcome.attempt)
        .add(QStringLiteral("http_status"),
             outcome.status != 0 ? QJsonValue(outcome.status) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("retry_after"), textOrNull(outcome.retryAfter))
        .add(QStringLiteral("retry_in_ms"),
             outcome.retryIn ? QJsonValue(qint64(outcome.retryIn->count())) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("error"), textOrNull(outcome.transferError))
        .add(QStringLiteral("text"), outcome.text)
        .text();
}

QString counted(qsizetype count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

AnnouncementRun::AnnouncementRun(IndexNowSubmission &submission, AnnouncementRecorder *recorder, SignalPipe &signalPipe,
                                 bool json)
    : m_submission(submission)
    , m_recorder(recorder)
    , m_signals(signalPipe)
    , m_json(json)
{
}

int AnnouncementRun::run(const std::function<Failure()> &start, const Counts &counts)
{
    // As for submit: the first signal lets the request out get its answer and sends nothing
    // after it (a retry that waits is given up at once); a second one gives that request up.
    int signalsReceived = 0;
    const QMetaObject::Connection onSignal = QObject::connect(&m_signals, &SignalPipe::received, [&](int) {
        ++signalsReceived;
        if (signalsReceived > 1 || m_submission.isWaiting())
            m_submission.stop();
    });
    QEventLoop loop;
    std::optional<IndexNowResult> result;
    QObject::connect(&m_submission, &IndexNowSubmission::batchFinished, &loop,
                     [&](const IndexNowBatchOutcome &outcome) {
                         if (m_recorder)
                             m_recorder->record(outcome);
                         if (m_json)
                             Console::data(batchJson(outcome));
                         else
                             Console::out(batchLine(outcome, counts.severalEndpoints));
                         if (signalsReceived > 0)
                             m_submission.stop();
                     });
    QObject::connect(&m_submission, &IndexNowSubmission::finished, &loop, [&](const IndexNowResult &ended) {
        result = ended;
        loop.quit();
    });
    if (const Failure refused = start()) {
        QObject::disconnect(onSignal);
        Console::err(*refused + QLatin1Char('\n'));
        return ExitStatus::Usage;
    }
    if (!result)
        loop.exec();
    QObject::disconnect(onSignal);
    return finish(*result, signalsReceived > 0, counts);
}

int AnnouncementRun::nothingToSend(const Counts &counts)
{
    return finish(IndexNowResult{}, false, counts);
}

int AnnouncementRun::finish(const IndexNowResult &ended, bool interrupted, const Counts &counts)
{
    const IndexNowResult *result = &ended;
    const bool stopped = interrupted || result->outOfTime;
    const qsizetype notAccepted = result->batchCount - result->accepted - result->notSent;
    if (m_recorder) {
        m_recorder->end(stopped ? RunOutcome::Stopped : RunOutcome::Completed);
        if (const Failure failure = m_recorder->finish())
            Console::err(QStringLiteral("The announcement could not be recorded in full: %1\n").arg(*failure));
    }
    if (m_json) {
        JsonLine summary;
        summary.add(QStringLiteral("outcome"), stopped ? QStringLiteral("stopped") : QStringLiteral("completed"))
            .add(QStringLiteral("addresses"), qint64(counts.addresses));
        if (counts.skippedShown)
            summary.add(QStringLiteral("skipped"), qint64(counts.skipped));
        summary.add(QStringLiteral("batches"), qint64(result->batchCount))
            .add(QStringLiteral("accepted"), qint64(result->accepted))
            .add(QStringLiteral("not_accepted"), qint64(notAccepted))
            .add(QStringLiteral("not_sent"), qint64(result->notSent))
            .add(QStringLiteral("announcement"),
                 m_recorder ? QJsonValue(m_recorder->id()) : QJsonValue(QJsonValue::Null));
        Console::data(summary.text());
    }
    Console::err(
        QStringLiteral("%1 in %2: %3 accepted, %4 not accepted, %5 not sent%6\n")
            .arg(counted(counts.addresses, "address", "addresses"))
            .arg(counted(result->batchCount, "request", "requests"))
            .arg(result->accepted)
            .arg(notAccepted)
            .arg(result->notSent)
            .arg(counts.skippedShown ? QStringLiteral(", %1 skipped as unchanged").arg(counts.skipped) : QString()));
    if (result->outOfTime)
        Console::err(QStringLiteral("Stopped: the next retry would have ended after --max-wait.\n"));
    if (result->notSent > 0 && m_recorder)
        Console::err(QStringLiteral("\"velocast-cli indexnow resume %1\" sends the %2 later.\n")
                         .arg(m_recorder->id())
                         .arg(counted(result->notSent, "unsent request", "unsent requests")));
    if (interrupted)
        return ExitStatus::Interrupted;
    // Nothing to send counts as every request accepted.
    return result->accepted == result->batchCount ? ExitStatus::Success : ExitStatus::Failure;
}
