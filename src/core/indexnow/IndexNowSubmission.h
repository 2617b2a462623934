#pragma once

#include "core/settings/TransferSettings.h"

#include "core/base/Failure.h"

#include "core/indexnow/IndexNowBatch.h"
#include "core/indexnow/IndexNowBatches.h"
#include "core/net/Inet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What became of one request of a submission.
struct IndexNowBatchOutcome {
    // Counted from 0, of batchCount requests in the submission.
    qsizetype index = 0;
    qsizetype batchCount = 0;
    QString host;
    qsizetype urlCount = 0;
    // The HTTP status; 0 when no answer came, and then transferError says why.
    int status = 0;
    QString transferError;
    // The Retry-After value of a 429 answer, as the service sent it.
    QString retryAfter;
    // The outcome in one sentence for the user.
    QString text;

    bool accepted() const;
};

struct IndexNowResult {
    qsizetype batchCount = 0;
    qsizetype accepted = 0;
    // Requests never sent, because the service asked to slow down, could not be reached or
    // the user stopped.
    qsizetype notSent = 0;

    bool succeeded() const { return batchCount > 0 && accepted == batchCount; }
};

// Announces a list of addresses to an IndexNow service: one request per host and per
// 10,000 addresses, sent one after another through the transfer component this object owns.
// Driven by the component's signals, so the event loop keeps running while a request is out.
class IndexNowSubmission : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QString endpoint;
        QString key;
        // Empty: "/KEY.txt" on each host. Otherwise on the host of every address.
        QString keyLocation;
        QStringList urls;
    };

    // The transfers use the time-out and proxy given, read by the caller just before.
    explicit IndexNowSubmission(TransferSettings transfer, QObject *parent = nullptr);

    // Checks everything and starts sending; the reason, and nothing sent, when the key, the
    // endpoint, the key location or any address is not usable, or a submission is running.
    [[nodiscard]] Failure start(const Request &request);
    // The same for addresses the caller has gathered into batches as it read them.
    [[nodiscard]] Failure start(const QString &endpoint, IndexNowBatches batches);
    // Why the key, the endpoint or the key location cannot be used, whatever the addresses;
    // lets a caller refuse them before it spends time gathering addresses from the web.
    [[nodiscard]] static Failure settingsProblem(const Request &request);
    // The request out is given up; no further request is sent and finished follows.
    void stop();
    bool isRunning() const { return m_running; }

    Inet &transfer() { return m_inet; }

signals:
    void batchFinished(const IndexNowBatchOutcome &outcome);
    // Once per started submission, after the last batchFinished. Delete this object from a
    // slot only with deleteLater: the transfer component is still reporting.
    void finished(const IndexNowResult &result);

private:
    void sendNext();
    void onFinished(const TransferOutcome &transfer);
    void finish();

    TransferSettings m_transfer;
    Inet m_inet;
    QString m_endpoint;
    QString m_key;
    QList<IndexNowBatch> m_batches;
    qsizetype m_next = 0;
    IndexNowResult m_result;
    bool m_running = false;
    bool m_stopRequested = false;
};
