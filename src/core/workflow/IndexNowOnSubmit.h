#pragma once

#include "core/history/RunVocabulary.h"
#include "core/indexnow/AnnouncementRecorder.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/indexnow/IndexNowSubmission.h"
#include "core/storage/DataLocations.h"
#include "core/workflow/AfterSearchEngines.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SubmissionRun;

// "Also notify IndexNow on Submit!": after a completed run, the site's address goes to the
// IndexNow service once. It waits for the run's search-engine request to end, so that every
// request of the run itself leaves exactly as it does without the notification. A stopped
// run, the box unticked or no key: nothing is sent.
class IndexNowOnSubmit : public QObject
{
    Q_OBJECT

public:
    struct Outcome {
        // The service's status; unset when nothing was sent or no answer came.
        std::optional<int> httpStatus;
        // Why nothing was sent or no answer came; empty with a status.
        QString error;
        // The outcome in one sentence for the user.
        QString text;
    };

    // The settings are read from locations when a run completes. The notification is recorded
    // in the history's IndexNow ledger as an announcement after the run runId gives.
    IndexNowOnSubmit(SubmissionRun &run, DataLocations locations, FrontEnd frontEnd,
                     std::function<std::optional<qint64>()> runId, QObject *parent = nullptr);
    ~IndexNowOnSubmit() override;

    // The last run's notification is still to come: it waits for the search-engine answer or
    // for the service's.
    bool isPending() const { return m_moment.isWaiting() || m_submission; }
    // Gives a pending notification up; finished follows before this returns.
    void stop();

signals:
    // Once for each completed run whose settings asked for a notification, sent or not.
    void finished(const IndexNowOnSubmit::Outcome &outcome);

private:
    void onStarted();
    void onSearchEnginesFinished();
    void onEnded(bool completed);
    void send(const IndexNowSettings &settings);
    void onBatchFinished(const IndexNowBatchOutcome &batch);
    void record(const IndexNowSettings &settings);

    SubmissionRun &m_run;
    DataLocations m_locations;
    FrontEnd m_frontEnd;
    std::function<std::optional<qint64>()> m_runId;
    // The last notification's record; kept until the next, so its writes finish meanwhile.
    std::unique_ptr<AnnouncementRecorder> m_recorder;
    // The run's own snapshot: the fields may change once it has begun.
    QString m_address;
    AfterSearchEngines<IndexNowSettings> m_moment;
    QPointer<IndexNowSubmission> m_submission;
    std::optional<Outcome> m_answer;
};
