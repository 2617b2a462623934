/*
 * Turns the answers of a ping or publish into the attempt records the history keeps. begin has to
 * come first, because record fills in the address kept there. end then hands on the outcome, and
 * finish waits for the writes.
 */
#include "core/announce/ChannelRecorder.h"

#include <QUrl>

ChannelRecorder::ChannelRecorder(const QString &historyPath)
    : m_recorder(historyPath)
{
}

Result<qint64> ChannelRecorder::begin(const AnnouncementStart &start, const QStringList &services,
                                      const QString &address)
{
    m_address = address;
    return m_recorder.begin(start, services, {{address, {}}}, {});
}

void ChannelRecorder::record(const ServiceAnswer &answer)
{
    AnnouncementAttempt attempt;
    attempt.endpoint = answer.endpoint;
    attempt.host = QUrl(m_address).host();
    attempt.urlLines = m_address.toUtf8() + '\n';
    attempt.addresses = 1;
    attempt.attempt = answer.attempt;
    // A 0 means no answer came, so the attempt's status is left unset instead of recording 0.
    if (answer.httpStatus != 0)
        attempt.httpStatus = answer.httpStatus;
    attempt.reason = answer.reasonPhrase;
    attempt.transferError = answer.transferError;
    attempt.message = answer.message;
    attempt.startedAt = answer.startedAt;
    attempt.totalMs = answer.totalMs;
    attempt.final = answer.final;
    attempt.accepted = answer.accepted();
    // A refusal was read and understood, so it does not count here.
    attempt.unreadable = answer.verdict == ServiceVerdict::Failed;
    m_recorder.record(attempt);
}

void ChannelRecorder::end(RunOutcome outcome)
{
    m_recorder.end(outcome);
}

Failure ChannelRecorder::finish(std::chrono::milliseconds bound)
{
    return m_recorder.finish(bound);
}
