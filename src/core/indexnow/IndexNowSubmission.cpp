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
    connect(&m_inet, &Inet::finished, this, &IndexNowSubmission::onFinished);
}

Failure IndexNowSubmission::settingsProblem(const Request &request)
{
    if (!IndexNowKey::isValid(request.key))
        return QStringLiteral("The IndexNow key must be 8 to 128 letters, digits or \"-\".");
    if (const IndexNowAddress endpoint = IndexNowAddress::check(request.endpoint); !endpoint.isUsable())
        return QStringLiteral("IndexNow service: ") + endpoint.problem;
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
    IndexNowBatches batches(request.key, request.keyLocation);
    for (const QString &url : request.urls) {
        if (auto problem = batches.add(url))
            return problem;
    }
    return start(request.endpoint, std::move(batches));
}

Failure IndexNowSubmission::start(const QString &endpoint, IndexNowBatches batches)
{
    if (m_running)
        return QStringLiteral("An IndexNow submission is already running.");
    if (auto problem = settingsProblem({endpoint, batches.key(), batches.keyLocation(), {}}))
        return problem;
    if (batches.addressCount() == 0)
        return QStringLiteral("There are no addresses to announce.");

    m_endpoint = IndexNowAddress::check(endpoint).text();
    m_key = batches.key();
    m_batches = batches.batches();
    m_next = 0;
    m_result = IndexNowResult{m_batches.size(), 0, 0};
    m_running = true;
    m_stopRequested = false;
    m_transfer.applyTo(m_inet);
    sendNext();
    return std::nullopt;
}

void IndexNowSubmission::stop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    m_inet.Cancel();
}

void IndexNowSubmission::sendNext()
{
    const IndexNowBatch &batch = m_batches[m_next];
    m_inet.Execute(m_endpoint, QStringLiteral("POST"), QString::fromUtf8(IndexNowRequestBody::json(batch, m_key)),
                   QString::fromLatin1(IndexNowRequestBody::ContentTypeHeader));
}

void IndexNowSubmission::onFinished(const TransferOutcome &transfer)
{
    if (!m_running)
        return;
    const IndexNowBatch &batch = m_batches[m_next];
    IndexNowBatchOutcome outcome;
    outcome.index = m_next;
    outcome.batchCount = m_batches.size();
    outcome.host = batch.host;
    outcome.urlCount = batch.urlCount;
    if (transfer.completed()) {
        outcome.status = transfer.httpStatus;
        outcome.retryAfter = transfer.retryAfter;
        outcome.text = IndexNowResponse::text(outcome.status, outcome.retryAfter);
    } else {
        outcome.transferError = transfer.responseInfo;
        outcome.text = QStringLiteral("The IndexNow service could not be reached: %1.").arg(outcome.transferError);
    }
    ++m_next;
    if (outcome.accepted())
        ++m_result.accepted;
    emit batchFinished(outcome);

    // A service that asks to slow down, or cannot be reached, would meet the rest the same way.
    const bool goOn = !m_stopRequested && transfer.completed() && outcome.status != 429;
    if (goOn && m_next < m_batches.size())
        sendNext();
    else
        finish();
}

void IndexNowSubmission::finish()
{
    m_result.notSent = m_batches.size() - m_next;
    m_running = false;
    emit finished(m_result);
}
