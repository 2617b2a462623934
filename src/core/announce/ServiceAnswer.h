#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// How a service took an announcement: an update service's XML-RPC verdict, or a WebSub hub's
// status.
enum class ServiceVerdict {
    Accepted,
    // The service answered and said no: flerror true, an XML-RPC fault, a hub's 4xx or 5xx.
    Refused,
    // No usable answer: no answer at all, or one that could not be read.
    Failed
};

// One attempt at one service: an update service is asked a second time, with the plain call,
// when it does not take the extended one.
struct ServiceAnswer {
    // Counted from 0 in the list of services or hubs.
    qsizetype index = 0;
    QString endpoint;
    // Counted from 1.
    int attempt = 1;
    // The XML-RPC method called; empty for a hub.
    QString method;
    ServiceVerdict verdict = ServiceVerdict::Failed;
    // What the service said (its message or fault string), or why its answer could not be used.
    QString message;
    // 0 when no answer came; transferError then says why.
    int httpStatus = 0;
    QString reasonPhrase;
    QString transferError;
    QDateTime startedAt;
    double totalMs = 0;
    // The service's last answer: no further attempt follows.
    bool final = true;

    bool accepted() const { return verdict == ServiceVerdict::Accepted; }
    // "accepted", "refused" or "failed", as the command line and the window show it.
    QString verdictText() const;
    // The outcome in one sentence for the user.
    QString text() const;
};

// What a ping of every update service, or a publish to every hub, came to.
struct ChannelResult {
    qsizetype services = 0;
    qsizetype accepted = 0;
    // Services never asked: the user stopped first.
    qsizetype notSent = 0;
    bool stopped = false;

    bool succeeded() const { return services > 0 && accepted == services; }
};
