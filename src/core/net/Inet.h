#pragma once

#include "core/net/TransferOutcome.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The states a transfer reports through StateChanged, in their natural order. Every
// request ends with exactly one of Error or ResponseCompleted.
enum InetState : int {
    icResolvingHost = 1,
    icHostResolved = 2,
    icConnecting = 3,
    icConnected = 4,
    icRequesting = 5,
    icRequestSent = 6,
    icReceivingResponse = 7,
    icResponseReceived = 8,
    icDisconnecting = 9,
    icDisconnected = 10,
    icError = 11,
    icResponseCompleted = 12,
};

// The Internet transfer component: HTTP on libcurl, driven by the Qt event loop of the
// window thread. States arrive as StateChanged signals on that thread.
class Inet : public QObject
{
    Q_OBJECT

public:
    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    // Seconds that bound a whole request; 0 or below means no limit for a page that is
    // sending, though a page that sends nothing for the idle limit still ends in state 11.
    int RequestTimeout() const;
    void setRequestTimeout(int seconds);

    // While above zero, bounds each request in place of RequestTimeout, which the run sets
    // again at every start: for a benchmark of pages that never answer, which cannot wait
    // whole seconds on each of hundreds.
    void setFinerTimeout(std::chrono::milliseconds limit);

    // 300 seconds unless a test wants to see the idle limit act without waiting minutes.
    void setIdleLimit(int seconds);

    // Above 0: every later post keeps its whole answer up to this many bytes in the outcome's
    // bodyExcerpt, and gives up an answer that is longer when it reaches the limit, without
    // reading on; for a service whose whole answer must be read. 0, the default: a post keeps
    // the first TransferOutcome::ExcerptLimit bytes and reads the rest past.
    void setAnswerLimit(qsizetype bytes);

    // The proxy exactly as stored; the empty text means no proxy at all.
    QString Proxy() const;
    void setProxy(const QString &proxy);

    // Starts an HTTP request and returns at once; progress and the end arrive as
    // StateChanged. headers holds header lines, each ended by CR LF. Several requests may be
    // out at once; the number returned tells their reports apart (requestStateChanged).
    qint64 Execute(const QString &url, const QString &operation, const QString &body, const QString &headers);

    // Fetches the address and returns the whole body, waiting in a nested event loop so
    // that StateChanged keeps reaching the windows; nothing when the transfer failed.
    std::optional<QByteArray> OpenURL(const QString &url);

    // Describe the last failure, read after state 11. After state 12 they hold the HTTP
    // status and its reason phrase.
    int ResponseCode() const;
    QString ResponseInfo() const;

    // Gives up every transfer in flight; each still ends with state 11, and a waiting
    // OpenURL returns nothing. Used when the window that waits for a transfer goes away.
    void Cancel();

signals:
    void StateChanged(int state);
    // Once per request, Execute and OpenURL alike, right after its final StateChanged (11
    // or 12) unless a slot of that signal destroyed the component.
    void finished(const TransferOutcome &outcome);
    // The same reports, right after each of the above, with the request's number (what
    // Execute returned), for a caller that keeps several requests out at once.
    void requestStateChanged(qint64 request, int state);
    void requestFinished(qint64 request, const TransferOutcome &outcome);

private:
    class Private;
    Private *d;
};
