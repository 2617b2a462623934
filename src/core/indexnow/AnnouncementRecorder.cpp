/*
 * Turns a submission's calls into jobs for the history writer, which put them in the ledger. begin
 * or resume sets m_id; while it is 0, record and end do nothing. What a new announcement must
 * remember sits in a ToSend that the jobs share: the first job fills it, later ones read and count
 * in it, so they rely on running in the order posted. After end, finish waits for the writes or
 * finishLater reports them through the event loop, and both then post the tidying without waiting
 * for it.
 */
#include "core/indexnow/AnnouncementRecorder.h"

#include "core/history/LastAcceptances.h"
#include "core/history/PendingAddresses.h"

#include <utility>

// Queued, so onReports runs from the event loop of the recorder's thread and the members it
// changes need no lock.
AnnouncementRecorder::AnnouncementRecorder(const QString &historyPath)
    : m_writer(historyPath,
               [this] { QMetaObject::invokeMethod(&m_reportsReceiver, [this] { onReports(); }, Qt::QueuedConnection); })
{
    m_settleBound.setSingleShot(true);
    QObject::connect(&m_settleBound, &QTimer::timeout, &m_reportsReceiver,
                     [this] { settle(QStringLiteral("The run history did not finish writing in time.")); });
}

AnnouncementRecorder::~AnnouncementRecorder()
{
    // An announcement that did not begin has m_id 0: end then leaves m_ended false, and the
    // tidying below is skipped too.
    if (!m_ended)
        end(RunOutcome::Interrupted);
    tidyAfterEnd();
}

Result<qint64> AnnouncementRecorder::begin(const AnnouncementStart &start, const QStringList &endpoints,
                                           QList<AnnouncementLedger::Address> addresses,
                                           QList<AnnouncementLedger::Address> skipped)
{
    auto begun = m_writer.begin(
        [start](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, start); });
    // m_id stays 0 here, which turns every later record and end into a no-op.
    if (!begun)
        return begun;
    m_id = begun.value();
    m_toSend = std::make_shared<ToSend>();
    m_writer.post([id = m_id, endpoints, addresses = std::move(addresses), skipped = std::move(skipped),
                   toSend = m_toSend](const QSqlDatabase &database) -> Failure {
        // Made here, on the writer's thread: the submission does not wait for half a million
        // addresses to be hashed.
        // Backwards, so that an address listed twice keeps its first listing's lastmod.
        toSend->lastmods.reserve(addresses.size());
        for (auto address = addresses.crbegin(); address != addresses.crend(); ++address)
            toSend->lastmods.insert(address->address, address->lastmod);
        // Three addresses with one listed twice leave two entries in the hash, so this is false
        // and end looks the unsent ones up.
        toSend->listedOnce = toSend->lastmods.size() == addresses.size();
        toSend->answers = qint64(toSend->lastmods.size()) * endpoints.size();
        if (auto refused = AnnouncementLedger::addSkipped(database, id, endpoints, skipped))
            return refused;
        return PendingAddresses::keep(database, id, endpoints, addresses);
    });
    return begun;
}

// Makes no ToSend: attempts of a resumed announcement are recorded without lastmods, and end looks
// up what is unsent instead of counting.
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
    // Without an HTTP status, httpStatus keeps its default instead of recording a 0.
    if (outcome.status != 0)
        attempt.httpStatus = outcome.status;
    attempt.reason = outcome.reasonPhrase;
    attempt.transferError = outcome.transferError;
    attempt.retryAfter = outcome.retryAfter;
    attempt.startedAt = outcome.startedAt;
    attempt.totalMs = outcome.totalMs;
    attempt.final = outcome.isFinal();
    attempt.accepted = outcome.accepted();
    record(attempt);
}

void AnnouncementRecorder::record(const AnnouncementAttempt &attempt)
{
    if (m_id == 0)
        return;
    m_writer.post([id = m_id, attempt, toSend = m_toSend](const QSqlDatabase &database) {
        // Only final answers count, so a batch of 100 addresses that is retried once adds 100, not
        // 200.
        if (toSend && attempt.final)
            toSend->finalAnswers += attempt.addresses;
        return AnnouncementLedger::recordAttempt(database, id, attempt, toSend ? toSend->lastmods : Lastmods());
    });
}

void AnnouncementRecorder::end(RunOutcome outcome)
{
    if (m_id == 0)
        return;
    m_ended = true;
    m_writer.post([id = m_id, outcome, toSend = m_toSend](const QSqlDatabase &database) -> Failure {
        if (auto refused = AnnouncementLedger::end(database, id, outcome))
            return refused;
        // Counted, not looked up: with each address in one request per endpoint, a final answer
        // to every request reached them all.
        const bool everyAddressAnswered = toSend && toSend->listedOnce && toSend->finalAnswers == toSend->answers;
        // With 100 addresses and two endpoints 200 answers are due; a stop after the first
        // endpoint leaves 100, so the rest is marked unsent.
        return everyAddressAnswered ? std::nullopt : PendingAddresses::leaveUnsent(database, id);
    });
}

void AnnouncementRecorder::tidyAfterEnd()
{
    // The flag is only exchanged once m_ended is true, so a call before the end does not use up
    // the one tidying.
    if (!m_ended || std::exchange(m_tidyPosted, true))
        return;
    m_writer.post([id = m_id](const QSqlDatabase &database) -> Failure {
        if (auto refused = PendingAddresses::discard(database, id))
            return refused;
        return LastAcceptances::fold(database, id);
    });
}

Failure AnnouncementRecorder::finish(std::chrono::milliseconds bound)
{
    // On a time-out nothing is tidied here; the destructor still posts it.
    if (!m_writer.waitUntilIdle(bound))
        return QStringLiteral("The run history did not finish writing in time.");
    tidyAfterEnd();
    const Failure failure = m_writer.takeReports().failure;
    // A failure that onReports already took from the writer is the earlier one, so it wins.
    return m_writeFailure ? m_writeFailure : failure;
}

void AnnouncementRecorder::finishLater(std::function<void(Failure)> settled, std::chrono::milliseconds bound)
{
    m_settled = std::move(settled);
    m_settleBound.start(bound);
    m_writer.reportWhenIdle();
}

void AnnouncementRecorder::onReports()
{
    HistoryWriter::Reports reports = m_writer.takeReports();
    if (reports.failure && !m_writeFailure)
        m_writeFailure = std::move(reports.failure);
    // Must stay last: settle may run a callback that destroys the recorder. An idle report before
    // finishLater finds no callback and changes nothing.
    if (reports.idle)
        settle(m_writeFailure);
}

void AnnouncementRecorder::settle(Failure failure)
{
    // The idle report and the time-out both lead here; the first empties m_settled, so the
    // callback runs once.
    if (!m_settled)
        return;
    m_settleBound.stop();
    tidyAfterEnd();
    // Last: the caller may end the recorder here.
    std::exchange(m_settled, {})(std::move(failure));
}
