#include "core/indexnow/AnnouncementRecorder.h"

#include <utility>

AnnouncementRecorder::AnnouncementRecorder(const QString &historyPath)
    : m_writer(historyPath, [] {})
{
}

Result<qint64> AnnouncementRecorder::begin(const AnnouncementStart &start, const QStringList &endpoints,
                                           QList<AnnouncementLedger::Address> addresses,
                                           QList<AnnouncementLedger::Address> skipped)
{
    auto begun = m_writer.begin(
        [start](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, start); });
    if (!begun)
        return begun;
    m_id = begun.value();
    m_writer.post([id = m_id, endpoints, addresses = std::move(addresses),
                   skipped = std::move(skipped)](const QSqlDatabase &database) -> Failure {
        if (auto refused = AnnouncementLedger::addAddresses(database, id, endpoints, addresses, false))
            return refused;
        return AnnouncementLedger::addAddresses(database, id, endpoints, skipped, true);
    });
    return begun;
}

Failure AnnouncementRecorder::resume(qint64 announcement)
{
    auto begun = m_writer.begin([announcement](const QSqlDatabase &database) -> Result<qint64> {
        if (auto refused = AnnouncementLedger::reopen(database, announcement))
            return Result<qint64>::failure(*refused);
        return announcement;
    });
    if (!begun)
        return begun.error();
    m_id = announcement;
    return std::nullopt;
}

void AnnouncementRecorder::record(const IndexNowBatchOutcome &outcome)
{
    if (m_id == 0)
        return;
    AnnouncementAttempt attempt;
    attempt.endpoint = outcome.endpoint;
    attempt.host = outcome.host;
    attempt.urlLines = outcome.urlLines;
    attempt.addresses = outcome.urlCount;
    attempt.attempt = outcome.attempt;
    if (outcome.status != 0)
        attempt.httpStatus = outcome.status;
    attempt.reason = outcome.reasonPhrase;
    attempt.transferError = outcome.transferError;
    attempt.retryAfter = outcome.retryAfter;
    attempt.startedAt = outcome.startedAt;
    attempt.totalMs = outcome.totalMs;
    attempt.final = outcome.isFinal();
    attempt.accepted = outcome.accepted();
    m_writer.post([id = m_id, attempt](const QSqlDatabase &database) {
        return AnnouncementLedger::recordAttempt(database, id, attempt);
    });
}

void AnnouncementRecorder::end(RunOutcome outcome)
{
    if (m_id == 0)
        return;
    m_writer.post(
        [id = m_id, outcome](const QSqlDatabase &database) { return AnnouncementLedger::end(database, id, outcome); });
}

Failure AnnouncementRecorder::finish(std::chrono::milliseconds bound)
{
    if (!m_writer.waitUntilIdle(bound))
        return QStringLiteral("The run history did not finish writing in time.");
    return m_writer.takeReports().failure;
}
