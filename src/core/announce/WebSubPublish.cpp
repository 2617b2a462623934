/*
 * Posts the feed's address to each hub in turn, one request out at a time. start checks its input
 * and resets the state, post sends to the hub at m_next, and the transfer's finished signal leads
 * to onFinished, which reports the answer and goes on to the next hub or to finish. Unlike an
 * update service, a hub is asked once, so m_next moves on after every answer.
 */
#include "core/announce/WebSubPublish.h"

#include "core/net/WebAddress.h"

#include <QUrl>

namespace {

// The first line of a hub's answer, enough to tell why it refused.
QString firstLine(const QByteArray &body)
{
    // Cut to 200 bytes before decoding, so a long page is not converted whole. A body that starts
    // with a line break gives an empty text.
    const QString text = QString::fromUtf8(body.left(200)).section(QLatin1Char('\n'), 0, 0).trimmed();
    return text;
}

} // namespace

WebSubPublish::WebSubPublish(TransferSettings transfer, QObject *parent)
    : QObject(parent)
    , m_transfer(std::move(transfer))
{
    connect(&m_inet, &Inet::finished, this, &WebSubPublish::onFinished);
}

QByteArray WebSubPublish::body(const QString &feed)
{
    // The encoding covers the feed's own separators, so "?a=1&b=2" travels as "%3Fa%3D1%26b%3D2"
    // and is not taken for further form fields.
    return "hub.mode=publish&hub.url=" + QUrl::toPercentEncoding(feed);
}

Failure WebSubPublish::start(const QString &feed, const QStringList &hubs)
{
    if (m_running)
        return QStringLiteral("A publish is already under way.");
    if (!WebAddress::isWebAddress(feed))
        return QStringLiteral("The feed's address must begin with http:// or https://.");
    if (hubs.isEmpty())
        return QStringLiteral("No hub to publish to.");
    // One bad address refuses the whole list before anything is sent.
    for (const QString &hub : hubs) {
        if (!WebAddress::isWebAddress(hub))
            return QStringLiteral("The hub %1 is not a web address (http:// or https://).").arg(hub);
    }
    m_feed = feed;
    m_hubs = hubs;
    m_next = 0;
    m_result = ChannelResult{hubs.size(), 0, 0, false};
    m_running = true;
    m_stopRequested = false;
    m_transfer.applyTo(m_inet);
    post();
    return std::nullopt;
}

void WebSubPublish::stop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    m_inet.Cancel();
}

void WebSubPublish::post()
{
    emit hubStarted(m_next, m_hubs[m_next]);
    m_sentAt = QDateTime::currentDateTimeUtc();
    // The percent-encoded body is plain ASCII, so Latin-1 loses nothing.
    m_inet.Execute(m_hubs[m_next], QStringLiteral("POST"), QString::fromLatin1(body(m_feed)),
                   QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
}

void WebSubPublish::onFinished(const TransferOutcome &transfer)
{
    if (!m_running)
        return;
    ServiceAnswer answer;
    answer.index = m_next;
    answer.endpoint = m_hubs[m_next];
    answer.startedAt = m_sentAt;
    answer.totalMs = transfer.times.total;
    answer.httpStatus = transfer.httpStatus;
    answer.reasonPhrase = transfer.reasonPhrase;
    if (!transfer.completed()) {
        // The verdict stays at its default, Failed.
        answer.transferError = transfer.responseInfo;
    } else {
        const bool taken = transfer.httpStatus >= 200 && transfer.httpStatus <= 299;
        // The status alone decides; the body only supplies the message.
        answer.verdict = taken ? ServiceVerdict::Accepted : ServiceVerdict::Refused;
        answer.message = firstLine(transfer.bodyExcerpt);
        // A refusal always gets some reason: a 503 with an empty body reads "HTTP 503" and the
        // server's phrase. An acceptance may stay without a message.
        if (answer.message.isEmpty() && !taken)
            answer.message = QStringLiteral("HTTP %1 %2").arg(transfer.httpStatus).arg(transfer.reasonPhrase).trimmed();
    }
    ++m_next;
    if (answer.accepted())
        ++m_result.accepted;
    emit answered(answer);
    // A slot of answered may have called stop, so the flag is read only after the signal.
    if (m_stopRequested || !m_running || m_next == m_hubs.size())
        finish();
    else
        post();
}

void WebSubPublish::finish()
{
    if (!m_running)
        return;
    // m_next already counts the hub whose call was cancelled: stopping during the first of three
    // leaves 2 not sent.
    m_result.notSent = m_hubs.size() - m_next;
    m_result.stopped = m_stopRequested;
    // Cleared before the signal, so that slots of finished no longer see a publish under way.
    m_running = false;
    emit finished(m_result);
}
