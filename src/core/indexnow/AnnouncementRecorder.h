#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/history/AnnouncementLedger.h"
#include "core/history/AnnouncementRecords.h"
#include "core/history/HistoryWriter.h"
#include "core/indexnow/IndexNowSubmission.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// Keeps an IndexNow announcement in the history's ledger: its row at the start, every address
// for every endpoint, every attempt's answer as it comes and the outcome. The writes go to the
// history's writer thread, so a submission never waits for the disk; what it is handed within
// a second reaches the file together.
class AnnouncementRecorder
{
public:
    explicit AnnouncementRecorder(const QString &historyPath);
    // An announcement torn down before its end (its window closed mid-way) is interrupted, as
    // a run is, with what no answer reached unsent for Resume; waits, bounded, for the writes.
    ~AnnouncementRecorder();
    AnnouncementRecorder(const AnnouncementRecorder &) = delete;
    AnnouncementRecorder &operator=(const AnnouncementRecorder &) = delete;

    // Records the start and hands the addresses over; the announcement's id, or why the history
    // cannot take it (then nothing else is recorded).
    Result<qint64> begin(const AnnouncementStart &start, const QStringList &endpoints,
                         QList<AnnouncementLedger::Address> addresses, QList<AnnouncementLedger::Address> skipped);
    // Takes up an earlier announcement again, to send what it left unsent.
    Failure resume(qint64 announcement);
    void record(const IndexNowBatchOutcome &outcome);
    // An answer of another channel's service, already in the ledger's terms.
    void record(const AnnouncementAttempt &attempt);
    void end(RunOutcome outcome);
    // Waits a bounded time for every write; the first reason a write failed, if one did.
    Failure finish(std::chrono::milliseconds bound = HistoryWriter::LastWriteWait);
    // The same without waiting, for a thread that must stay responsive while half a million
    // rows go in: settled is called from this thread's event loop once every write was made or
    // given up, or the bound ran out. The recorder may be destroyed in settled.
    void finishLater(std::function<void(Failure)> settled,
                     std::chrono::milliseconds bound = HistoryWriter::LastWriteWait);

    qint64 id() const { return m_id; }

private:
    using Lastmods = QHash<QString, QString>;
    // What the writer's thread knows of the addresses a new announcement sends.
    struct ToSend {
        // The first listing's lastmod of each address.
        Lastmods lastmods;
        // No address is listed twice, so that each is in one request to each endpoint.
        bool listedOnce = false;
        // The final answers there are when every address was answered at every endpoint, and
        // those that came.
        qint64 answers = 0;
        qint64 finalAnswers = 0;
    };

    void onReports();
    void settle(Failure failure);
    // After the end's writes, so that nobody waits for them: the addresses kept to send go, and
    // the announcement's acceptances join the last acceptances.
    void tidyAfterEnd();

    // The writer's reports are posted to it; gone with the recorder, so are those still on their
    // way. Made before the writer, which may post as soon as it is made, and destroyed after it.
    QObject m_reportsReceiver;
    HistoryWriter m_writer;
    qint64 m_id = 0;
    bool m_ended = false;
    bool m_tidyPosted = false;
    std::shared_ptr<ToSend> m_toSend;
    std::function<void(Failure)> m_settled;
    QTimer m_settleBound;
    Failure m_writeFailure;
};
