#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/history/AnnouncementLedger.h"
#include "core/history/AnnouncementRecords.h"
#include "core/indexnow/AnnouncementRecorder.h"
#include "core/indexnow/IndexNowBatches.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/indexnow/IndexNowSubmission.h"
#include "core/storage/DataLocations.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// One IndexNow announcement from its addresses to its outcome, recorded in the ledger: the same
// for "velocast-cli indexnow submit", "indexnow resume" and the IndexNow window. The caller adds
// the addresses, may leave out those the services already took, and starts; every answer is
// recorded as it comes and reported through answered, and finished ends it.
class IndexNowAnnouncement : public QObject
{
    Q_OBJECT

public:
    struct Summary {
        // The ledger's id; 0 when the history could not take the announcement.
        qint64 announcement = 0;
        qsizetype addresses = 0;
        // Left out as unchanged; counted only when changedOnly.
        qsizetype skipped = 0;
        bool changedOnly = false;
        // Every batch once for every endpoint.
        qsizetype requests = 0;
        qsizetype accepted = 0;
        qsizetype notSent = 0;
        // A retry would have ended after the bound.
        bool outOfTime = false;
        // Stopped by the user, or out of time.
        bool stopped = false;
        // Why the ledger could not take every write; empty when it did.
        QString recordFailure;

        qsizetype notAccepted() const { return requests - accepted - notSent; }
        // "2 addresses in 2 requests: 2 accepted, 0 not accepted, 0 not sent", and what was
        // skipped when only what changed was sent.
        QString text() const;
    };

    // Key, key location, endpoints, the bound and the retries' second come from settings; the
    // transfers use the time-out and proxy stored in locations.
    IndexNowAnnouncement(DataLocations locations, const IndexNowSettings &settings, QObject *parent = nullptr);
    ~IndexNowAnnouncement() override;

    // Instead of the settings' services, before the first address is added.
    void setEndpoints(const QStringList &endpoints);
    void setMaxWait(std::chrono::seconds maxWait) { m_maxWait = maxWait; }
    // The services, as the ledger keeps them.
    QStringList endpoints() const;
    // Why the key, a service or the key location cannot be used, before any address is read.
    Failure settingsProblem() const;

    // The reason, and nothing added, when the address cannot be announced.
    [[nodiscard]] Failure add(const QString &address, const QString &lastmod = {});
    // One address a line, as AddressFile reads it.
    [[nodiscard]] Failure addFile(const QString &path);
    qsizetype addressCount() const { return m_batches.addressCount(); }

    // Leaves out the addresses no service of this announcement needs again: taken before and
    // not changed since by the sitemap's lastmod. The reason when the ledger cannot be read.
    [[nodiscard]] Failure keepOnlyChanged();
    // What start would send.
    const IndexNowBatches &batches() const { return m_batches; }
    qsizetype skippedCount() const { return m_skipped.size(); }

    // Records the announcement and starts sending; when nothing is left to send, it ends at
    // once. finished comes from the event loop in any case, never before this returns. The
    // reason, and nothing sent, when the submission refuses. A history that cannot take it is
    // said through notRecorded, and the addresses go out all the same.
    [[nodiscard]] Failure start(AnnouncementStart start);
    // Takes up an announcement stopped or interrupted earlier and sends exactly the requests it
    // left unsent, recording them in it. False, and nothing started, when nothing is left; the
    // reason when it cannot be resumed.
    Result<bool> resume(qint64 id);

    // The request out is given up, or the wait for a retry; finished follows.
    void stop();
    // Between an answer and the retry it asked for: nothing is out.
    bool isWaiting() const { return m_submission.isWaiting(); }
    const Summary &summary() const { return m_summary; }
    // Whether a service refused the key (403, 422) in this announcement; KeyHealth then tells
    // whether it took it before.
    bool keyRefused() const { return m_keyRefused; }
    // KeyHealth's warnings from the ledger this announcement writes to; none when it cannot be read.
    QStringList keyWarnings() const;

signals:
    // After every attempt of every request.
    void answered(const IndexNowBatchOutcome &outcome);
    // The last answer is in and the ledger's last writes are going in: nothing is left to stop.
    void recording();
    // Once per start or resume that started, after the last answer and the ledger's last write;
    // the thread goes on with its events while that write is made.
    void finished(const IndexNowAnnouncement::Summary &summary);
    void notRecorded(const QString &reason);

private:
    void onAnswered(const IndexNowBatchOutcome &outcome);
    void onFinished(const IndexNowResult &result);
    void prepareSubmission();
    // Ends the ledger's record and waits a bounded time for its writes.
    void endRecord(RunOutcome outcome);
    void emitFinished(Failure recordFailure);

    DataLocations m_locations;
    IndexNowSettings m_settings;
    std::chrono::seconds m_maxWait;
    QStringList m_endpoints;
    IndexNowBatches m_batches;
    // The sitemap's lastmod of each address that has one.
    QHash<QString, QString> m_lastModified;
    QList<AnnouncementLedger::Address> m_skipped;
    std::unique_ptr<AnnouncementRecorder> m_recorder;
    IndexNowSubmission m_submission;
    Summary m_summary;
    bool m_stopRequested = false;
    bool m_keyRefused = false;
};
