#pragma once

#include "core/announce/ServiceAnswer.h"
#include "core/base/Failure.h"
#include "core/net/Inet.h"
#include "core/settings/TransferSettings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

// Tells each WebSub hub of a feed that the feed changed: POST hub.mode=publish&hub.url=FEED,
// form-encoded, one hub after another through the transfer component this object owns. Any
// 2xx answer is an acceptance.
class WebSubPublish : public QObject
{
    Q_OBJECT

public:
    explicit WebSubPublish(TransferSettings transfer, QObject *parent = nullptr);

    // The form the hubs receive.
    static QByteArray body(const QString &feed);

    // Checks the feed's and every hub's address, then posts to the first; the reason, and
    // nothing sent, when one of them cannot be used or a publish is running.
    [[nodiscard]] Failure start(const QString &feed, const QStringList &hubs);
    // Gives up the post that is out; nothing further is sent and finished follows.
    void stop();
    bool isRunning() const { return m_running; }

    // The component the posts go through, for HubDiscovery to fetch the feed with first.
    Inet &transfer() { return m_inet; }

signals:
    void hubStarted(qsizetype index, const QString &hub);
    void answered(const ServiceAnswer &answer);
    // Once per started publish, after the last answered; delete this object only with
    // deleteLater from a slot.
    void finished(const ChannelResult &result);

private:
    void post();
    void onFinished(const TransferOutcome &transfer);
    void finish();

    TransferSettings m_transfer;
    Inet m_inet;
    QString m_feed;
    QStringList m_hubs;
    qsizetype m_next = 0;
    QDateTime m_sentAt;
    ChannelResult m_result;
    bool m_running = false;
    bool m_stopRequested = false;
};
