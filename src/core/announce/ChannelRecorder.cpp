#include "core/announce/ChannelRecorder.h"

#include "core/history/AnnouncementLedger.h"

#include <QUrl>

ChannelRecorder::ChannelRecorder(const QString &historyPath)
    : m_writer(historyPath, [] {})
{
}

Result<qint64> ChannelRecorder::begin(const AnnouncementStart &start, const QStringList &services,
                                      const QString &address)
{
    m_address = address;
    auto begun = m_writer.begin(
        [start](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, start); });
    if (!begun)
        return begun;
    m_id = begun.value();
    m_writer.post([id = m_id, services, address](const QSqlDatabase &database) {
        return AnnouncementLedger::addAddresses(database, id, services, {{address, {}}}, false);
    });
    return begun;
}

void ChannelRecorder::record(const ServiceAnswer &answer)
{
    if (m_id == 0)
        return;
    AnnouncementAttempt attempt;
    attempt.endpoint = answer.endpoint;
    attempt.host = QUrl(m_address).host();
    attempt.urlLines = m_address.toUtf8() + '\n';
    attempt.addresses = 1;
    attempt.attempt = answer.attempt;
    if (answer.httpStatus != 0)
        attempt.httpStatus = answer.httpStatus;
    attempt.reason = answer.reasonPhrase;
    attempt.transferError = answer.transferError;
    attempt.message = answer.message;
    attempt.startedAt = answer.startedAt;
    attempt.totalMs = answer.totalMs;
    attempt.final = answer.final;
    attempt.accepted = answer.accepted();
    attempt.unreadable = answer.verdict == ServiceVerdict::Failed;
    m_writer.post([id = m_id, attempt](const QSqlDatabase &database) {
        return AnnouncementLedger::recordAttempt(database, id, attempt);
    });
}

void ChannelRecorder::end(RunOutcome outcome)
{
    if (m_id == 0)
        return;
    m_writer.post(
        [id = m_id, outcome](const QSqlDatabase &database) { return AnnouncementLedger::end(database, id, outcome); });
}

Failure ChannelRecorder::finish(std::chrono::milliseconds bound)
{
    if (!m_writer.waitUntilIdle(bound))
        return QStringLiteral("The run history did not finish writing in time.");
    return m_writer.takeReports().failure;
}
