#pragma once

#include "core/announce/PingRequest.h"
#include "core/announce/ServiceAnswer.h"
#include "core/base/Failure.h"
#include "core/net/Inet.h"
#include "core/settings/TransferSettings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

// Pings a list of update services, one after another, through the transfer component this
// object owns: weblogUpdates.extendedPing first, and weblogUpdates.ping to a service that
// answers the first with a fault (most often: it does not know the method). Driven by the
// component's signals, so the event loop runs while a call is out.
class UpdateServicePing : public QObject
{
    Q_OBJECT

public:
    static const QString ExtendedMethod;
    static const QString PlainMethod;

    // The transfers use the time-out and proxy given, read by the caller just before.
    explicit UpdateServicePing(TransferSettings transfer, QObject *parent = nullptr);

    // Checks the request and every service's address, then calls the first; the reason, and
    // nothing sent, when one of them cannot be used or a ping is running.
    [[nodiscard]] Failure start(const QStringList &services, const PingRequest &request);
    // Gives up the call that is out; nothing further is sent and finished follows.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // Before each service is called.
    void serviceStarted(qsizetype index, const QString &service);
    // After every call; the service's last when answer.final.
    void answered(const ServiceAnswer &answer);
    // Once per started ping, after the last answered. Delete this object from a slot only with
    // deleteLater: the transfer component is still reporting.
    void finished(const ChannelResult &result);

private:
    void call();
    void onFinished(const TransferOutcome &transfer);
    void finish();

    TransferSettings m_transfer;
    Inet m_inet;
    QStringList m_services;
    PingRequest m_request;
    qsizetype m_next = 0;
    int m_attempt = 1;
    QDateTime m_sentAt;
    ChannelResult m_result;
    bool m_running = false;
    bool m_stopRequested = false;
};
