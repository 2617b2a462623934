/*
 * Calls the services in turn with one request out at a time, its place kept in m_next (the
 * service) and m_attempt (which of the two calls). start checks everything and sets that state,
 * and call sends the request. The transfer's finished signal brings the answer to onFinished,
 * which moves the state on and either calls again or ends through finish. stop only sets a flag
 * and cancels, so a stopped ping ends along the same path.
 */
#include "core/announce/UpdateServicePing.h"

#include "core/announce/XmlRpcAnswer.h"
#include "core/announce/XmlRpcCall.h"
#include "core/net/WebAddress.h"

const QString UpdateServicePing::ExtendedMethod = QStringLiteral("weblogUpdates.extendedPing");
const QString UpdateServicePing::PlainMethod = QStringLiteral("weblogUpdates.ping");

UpdateServicePing::UpdateServicePing(TransferSettings transfer, QObject *parent)
    : QObject(parent)
    , m_transfer(std::move(transfer))
{
    // The whole answer is read, and no more of it than an answer ever needs.
    m_inet.setAnswerLimit(XmlRpcAnswer::MaximumBytes);
    connect(&m_inet, &Inet::finished, this, &UpdateServicePing::onFinished);
}

Failure UpdateServicePing::start(const QStringList &services, const PingRequest &request)
{
    if (m_running)
        return QStringLiteral("A ping is already under way.");
    if (services.isEmpty())
        return QStringLiteral("The list of update services is empty.");
    if (auto problem = request.problem())
        return problem;
    // The whole list is checked before any state changes, so a bad address at its end cannot leave
    // a ping half sent.
    for (const QString &service : services) {
        if (!WebAddress::isWebAddress(service))
            return QStringLiteral("The update service %1 is not a web address (http:// or https://).").arg(service);
    }
    m_services = services;
    m_request = request;
    m_next = 0;
    m_attempt = 1;
    m_result = ChannelResult{services.size(), 0, 0, false};
    m_running = true;
    m_stopRequested = false;
    m_transfer.applyTo(m_inet);
    call();
    return std::nullopt;
}

void UpdateServicePing::stop()
{
    if (!m_running)
        return;
    // Set before the cancel, because onFinished reads it to decide that no call follows.
    m_stopRequested = true;
    m_inet.Cancel();
}

void UpdateServicePing::call()
{
    // The second call goes to the same service, which has already been announced.
    if (m_attempt == 1)
        emit serviceStarted(m_next, m_services[m_next]);
    const bool extended = m_attempt == 1;
    const QByteArray body = XmlRpcCall::write(extended ? ExtendedMethod : PlainMethod,
                                              extended ? m_request.extendedParameters() : m_request.plainParameters());
    m_sentAt = QDateTime::currentDateTimeUtc();
    m_inet.Execute(m_services[m_next], QStringLiteral("POST"), QString::fromUtf8(body),
                   QStringLiteral("Content-Type: text/xml\r\n"));
}

void UpdateServicePing::onFinished(const TransferOutcome &transfer)
{
    if (!m_running)
        return;
    ServiceAnswer answer;
    answer.index = m_next;
    answer.endpoint = m_services[m_next];
    answer.attempt = m_attempt;
    answer.method = m_attempt == 1 ? ExtendedMethod : PlainMethod;
    answer.startedAt = m_sentAt;
    answer.totalMs = transfer.times.total;
    answer.httpStatus = transfer.httpStatus;
    answer.reasonPhrase = transfer.reasonPhrase;
    bool fault = false;
    // In this branch and the next the verdict keeps its default, Failed; only a 2xx answer is read
    // as XML-RPC.
    if (!transfer.completed()) {
        answer.transferError = transfer.responseInfo;
    } else if (transfer.httpStatus < 200 || transfer.httpStatus > 299) {
        answer.message = QStringLiteral("The service answered HTTP %1 %2.")
                             .arg(transfer.httpStatus)
                             .arg(transfer.reasonPhrase)
                             .trimmed();
    } else {
        const XmlRpcAnswer read = XmlRpcAnswer::read(transfer.bodyExcerpt);
        answer.verdict = read.verdict;
        answer.message = read.message;
        fault = read.fault;
    }
    // A fault for the extended call most often means the service knows only the plain one.
    answer.final = m_stopRequested || !(fault && m_attempt == 1);
    // With a fault on the first call, m_next stays and m_attempt becomes 2, so call sends the
    // plain form to the same service. The answer to that one is final whatever it says.
    if (answer.final) {
        ++m_next;
        m_attempt = 1;
        if (answer.accepted())
            ++m_result.accepted;
    } else {
        ++m_attempt;
    }
    emit answered(answer);
    // Looked at after the signal, since a slot of answered may have called stop.
    if (m_stopRequested || !m_running || m_next == m_services.size())
        finish();
    else
        call();
}

void UpdateServicePing::finish()
{
    if (!m_running)
        return;
    // Stopped while the second of five services is out, m_next has moved to 2 and 3 were not sent.
    m_result.notSent = m_services.size() - m_next;
    m_result.stopped = m_stopRequested;
    // Cleared before the signal, so that slots of finished see the ping as over, and a repeated
    // finish returns early.
    m_running = false;
    emit finished(m_result);
}
