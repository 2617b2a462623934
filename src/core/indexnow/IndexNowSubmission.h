#pragma once

#include "core/settings/TransferSettings.h"

#include "core/base/Failure.h"

#include "core/indexnow/IndexNowBatch.h"
#include "core/indexnow/IndexNowBatches.h"
#include "core/indexnow/IndexNowRetryPolicy.h"
#include "core/net/Inet.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

// What became of one attempt of one request of a submission.
struct IndexNowBatchOutcome {
    // Counted from 0, of batchCount requests in the submission.
    qsizetype index = 0;
    qsizetype batchCount = 0;
    QString endpoint;
    QString host;
    qsizetype urlCount = 0;
    // The addresses of the request, each followed by a line feed.
    QByteArray urlLines;
    // Counted from 1.
    int attempt = 1;
    // Set when the request is sent again after this long; unset when this answer is its last.
    std::optional<std::chrono::milliseconds> retryIn;
    // The retry would have ended after the submission's bound: it is not sent, and the request
    // stays unsent with the rest.
    bool outOfTime = false;
    QDateTime startedAt;
    double totalMs = 0;
    // The HTTP status; 0 when no answer came, and then transferError says why.
    int status = 0;
    QString reasonPhrase;
    QString transferError;
    // The Retry-After value of a 429 answer, as the service sent it.
    QString retryAfter;
    // The outcome in one sentence for the user.
    QString text;

    bool accepted() const;
    bool isFinal() const { return !retryIn.has_value(); }
};

struct IndexNowResult {
    // Requests: every batch of addresses once for every endpoint.
    qsizetype batchCount = 0;
    qsizetype accepted = 0;
    // Requests whose last answer never came: the user stopped, or the wait for a retry would
    // have passed the submission's bound.
    qsizetype notSent = 0;
    // The submission ended because a retry would have passed its bound.
    bool outOfTime = false;

    bool succeeded() const { return batchCount > 0 && accepted == batchCount; }
};

// Announces a list of addresses to IndexNow services: one request per host, per 10,000
// addresses and per service, sent one after another through the transfer component this
// object owns. A request the service asks to send later, or that got no answer, is sent again
// as IndexNowRetryPolicy says, as long as the whole submission stays within its bound.
// Driven by the component's signals and a timer, so the event loop runs while a request is
// out or a retry waits.
class IndexNowSubmission : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultMaxWait = std::chrono::minutes(10);

    struct Request {
        QStringList endpoints;
        QString key;
        // Empty: "/KEY.txt" on each host. Otherwise on the host of every address.
        QString keyLocation;
        QStringList urls;
    };

    // One request to send: a batch of addresses and the service it goes to.
    struct Send {
        QString endpoint;
        IndexNowBatch batch;
    };

    // The transfers use the time-out and proxy given, read by the caller just before.
    explicit IndexNowSubmission(TransferSettings transfer, QObject *parent = nullptr);

    // For the next start: when to send a request again, and the time a submission may take
    // before a retry that would end later is given up.
    void setRetryPolicy(IndexNowRetryPolicy policy) { m_policy = policy; }
    void setMaxWait(std::chrono::milliseconds maxWait) { m_maxWait = maxWait; }

    // Checks everything and starts sending; the reason, and nothing sent, when the key, an
    // endpoint, the key location or any address is not usable, or a submission is running.
    [[nodiscard]] Failure start(const Request &request);
    // The same for addresses the caller has gathered into batches as it read them: every batch
    // goes to every endpoint, the endpoints of one batch one after another.
    [[nodiscard]] Failure start(const QStringList &endpoints, const IndexNowBatches &batches);
    // The requests given, in their order; those a resumed announcement had left unsent.
    [[nodiscard]] Failure start(const QString &key, QList<Send> sends);
    // Why the key, an endpoint or the key location cannot be used, whatever the addresses;
    // lets a caller refuse them before it spends time gathering addresses from the web.
    [[nodiscard]] static Failure settingsProblem(const Request &request);
    // The request out is given up, or the wait for a retry; nothing further is sent and
    // finished follows.
    void stop();
    bool isRunning() const { return m_running; }
    // Between an answer and the retry it asked for: nothing is out.
    bool isWaiting() const { return m_retry.isActive(); }

    Inet &transfer() { return m_inet; }

signals:
    // After every attempt; the request's last when outcome.isFinal().
    void batchFinished(const IndexNowBatchOutcome &outcome);
    // Once per started submission, after the last batchFinished. Delete this object from a
    // slot only with deleteLater: the transfer component is still reporting.
    void finished(const IndexNowResult &result);

private:
    void sendCurrent();
    void onFinished(const TransferOutcome &transfer);
    void finish();

    TransferSettings m_transfer;
    IndexNowRetryPolicy m_policy;
    std::chrono::milliseconds m_maxWait = DefaultMaxWait;
    Inet m_inet;
    QTimer m_retry;
    QElapsedTimer m_clock;
    QString m_key;
    QList<Send> m_sends;
    qsizetype m_next = 0;
    int m_attempt = 1;
    QDateTime m_sentAt;
    IndexNowResult m_result;
    bool m_running = false;
    bool m_stopRequested = false;
};
