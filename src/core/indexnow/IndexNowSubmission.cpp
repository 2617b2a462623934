/*
 * Runs a submission as a queue of requests with one position and one attempt counter. The start
 * overloads narrow step by step, from addresses to batches to single sends, and the last one
 * begins the queue. From then on each finished transfer decides what follows: the next request, a
 * timed retry of the same one, or the end. Stopping sets a flag that this decision obeys.
 */
#include "core/indexnow/IndexNowSubmission.h"

#include "core/indexnow/IndexNowKey.h"
#include "core/indexnow/IndexNowRequestBody.h"
#include "core/indexnow/IndexNowResponse.h"
#include "core/settings/TransferSettings.h"

bool IndexNowBatchOutcome::accepted() const
{
    return IndexNowResponse::isAccepted(status);
}

IndexNowSubmission::IndexNowSubmission(TransferSettings transfer, QObject *parent)
    : QObject(parent)
    , m_transfer(std::move(transfer))
{
    // A repeating timer would send the same request again while it is still out.
    m_retry.setSingleShot(true);
    connect(&m_inet, &Inet::finished, this, &IndexNowSubmission::onFinished);
    connect(&m_retry, &QTimer::timeout, this, &IndexNowSubmission::sendCurrent);
}

Failure IndexNowSubmission::settingsProblem(const Request &request)
{
    if (!IndexNowKey::isValid(request.key))
        return QStringLiteral("The IndexNow key must be 8 to 128 letters, digits or \"-\".");
    if (request.endpoints.isEmpty())
        return QStringLiteral("IndexNow service: none is given.");
    for (const QString &given : request.endpoints) {
        if (const IndexNowAddress endpoint = IndexNowAddress::check(given); !endpoint.isUsable())
            return QStringLiteral("IndexNow service: ") + endpoint.problem;
    }
    if (!request.keyLocation.isEmpty()) {
        if (const IndexNowAddress location = IndexNowAddress::check(request.keyLocation); !location.isUsable())
            return QStringLiteral("Key location: ") + location.problem;
    }
    return std::nullopt;
}

Failure IndexNowSubmission::start(const Request &request)
{
    if (auto problem = settingsProblem(request))
        return problem;
    // Nothing is sent until every address has been added, so one unusable address refuses the
    // whole list.
    IndexNowBatches batches(request.key, request.keyLocation);
    for (const QString &url : request.urls) {
        if (auto problem = batches.add(url))
            return problem;
    }
    return start(request.endpoints, batches);
}

Failure IndexNowSubmission::start(const QStringList &endpoints, const IndexNowBatches &batches)
{
    // Callers can enter here with their own batches, so the settings are checked again.
    if (auto problem = settingsProblem({endpoints, batches.key(), batches.keyLocation(), {}}))
        return problem;
    QList<Send> sends;
    sends.reserve(batches.batches().size() * endpoints.size());
    for (const IndexNowBatch &batch : batches.batches()) {
        // Two batches and three endpoints give six sends: the first batch to all three, then the
        // second.
        for (const QString &endpoint : endpoints)
            sends.append({IndexNowAddress::check(endpoint).text(), batch});
    }
    return start(batches.key(), std::move(sends));
}

Failure IndexNowSubmission::start(const QString &key, QList<Send> sends)
{
    // This comes before any member changes, so a refused start leaves the running submission
    // intact.
    if (m_running)
        return QStringLiteral("An IndexNow submission is already running.");
    QStringList endpoints;
    for (const Send &send : sends)
        endpoints.append(send.endpoint);
    if (sends.isEmpty())
        return QStringLiteral("There are no addresses to announce.");
    // The key location is passed empty, so only the key and endpoints are checked; each batch
    // carries its own location.
    if (auto problem = settingsProblem({endpoints, key, {}, {}}))
        return problem;

    m_key = key;
    m_sends = std::move(sends);
    m_next = 0;
    m_attempt = 1;
    m_result = IndexNowResult{m_sends.size(), 0, 0, false};
    // This must be set before sending, because onFinished() ignores answers while nothing runs.
    m_running = true;
    m_stopRequested = false;
    m_transfer.applyTo(m_inet);
    m_clock.start();
    sendCurrent();
    return std::nullopt;
}

void IndexNowSubmission::stop()
{
    if (!m_running)
        return;
    // Set before cancelling, so that onFinished() neither retries nor moves on to the next
    // request.
    m_stopRequested = true;
    // While a retry waits no transfer is out to report its end, so the submission is finished
    // here.
    if (m_retry.isActive()) {
        m_retry.stop();
        finish();
        return;
    }
    m_inet.Cancel();
}

void IndexNowSubmission::sendCurrent()
{
    const Send &send = m_sends[m_next];
    m_sentAt = QDateTime::currentDateTimeUtc();
    m_inet.Execute(send.endpoint, QStringLiteral("POST"),
                   QString::fromUtf8(IndexNowRequestBody::json(send.batch, m_key)),
                   QString::fromLatin1(IndexNowRequestBody::ContentTypeHeader));
}

void IndexNowSubmission::onFinished(const TransferOutcome &transfer)
{
    // After a full run m_next is one past the last send, so a late signal must not reach the
    // lookup below.
    if (!m_running)
        return;
    const Send &send = m_sends[m_next];
    IndexNowBatchOutcome outcome;
    outcome.index = m_next;
    outcome.batchCount = m_sends.size();
    outcome.endpoint = send.endpoint;
    outcome.host = send.batch.host;
    outcome.urlCount = send.batch.urlCount;
    outcome.urlLines = send.batch.urlLines;
    outcome.attempt = m_attempt;
    outcome.startedAt = m_sentAt;
    outcome.totalMs = transfer.times.total;
    if (transfer.completed()) {
        outcome.status = transfer.httpStatus;
        outcome.reasonPhrase = transfer.reasonPhrase;
        outcome.retryAfter = transfer.retryAfter;
        outcome.text = IndexNowResponse::text(outcome.status, outcome.retryAfter);
    } else {
        // The status stays 0, which the retry policy reads as no answer.
        outcome.transferError = transfer.responseInfo;
        outcome.text = QStringLiteral("The IndexNow service could not be reached: %1.").arg(outcome.transferError);
    }
    if (!m_stopRequested && !outcome.accepted()) {
        const auto wait = m_policy.waitBefore(m_attempt, outcome.status, outcome.retryAfter,
                                              QDateTime::currentDateTimeUtc());
        // The clock covers the whole submission: with a bound of 600 seconds, a 16-second wait is
        // taken at 580 but given up at 590.
        if (wait && std::chrono::milliseconds(m_clock.elapsed()) + *wait > m_maxWait) {
            // The retry would end after the bound: this request and the rest stay unsent.
            m_result.outOfTime = true;
            outcome.retryIn = wait;
            outcome.outOfTime = true;
            emit batchFinished(outcome);
            // m_next has not moved, so finish() counts this request among the unsent.
            finish();
            return;
        }
        outcome.retryIn = wait;
    }
    if (outcome.isFinal()) {
        ++m_next;
        m_attempt = 1;
        if (outcome.accepted())
            ++m_result.accepted;
    } else {
        ++m_attempt;
    }
    // The position is already updated, but the timer is not yet started: a slot may call stop(),
    // and the flag is therefore read again below.
    emit batchFinished(outcome);

    if (m_stopRequested || !m_running)
        finish();
    else if (!outcome.isFinal())
        m_retry.start(*outcome.retryIn);
    else if (m_next < m_sends.size())
        sendCurrent();
    else
        finish();
}

void IndexNowSubmission::finish()
{
    if (!m_running)
        return;
    // With five sends and m_next at 2, three are unsent.
    m_result.notSent = m_sends.size() - m_next;
    // Cleared before the signal, so its slots see isRunning() as false and a second call does
    // nothing.
    m_running = false;
    emit finished(m_result);
}
