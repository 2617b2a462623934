#pragma once

#include "core/history/HistoryDatabase.h"
#include "core/history/RunRecorder.h"
#include "core/history/RunVocabulary.h"
#include "core/storage/DataLocations.h"
#include "core/workflow/ChannelsOnSubmit.h"
#include "core/workflow/IndexNowOnSubmit.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class EngineList;
class SubmissionRun;
struct SiteDetails;
struct TransferOutcome;

// Keeps every run of one SubmissionRun in the run history, whoever starts it: a recorder per
// run, fed from the run's own reports, so the window and the command line record alike. The
// IndexNow notification that may follow a completed run lives here too, so that both front
// ends send it alike and its answer lands in the run it belongs to.
class RunRecording : public QObject
{
    Q_OBJECT

public:
    // The run is recorded in locations.historyFile, the database it reads kept beside.
    RunRecording(SubmissionRun &run, FrontEnd frontEnd, DataLocations locations, QObject *parent = nullptr);
    ~RunRecording() override;

    // What the next run to start is, when it is not a run over all of lot.vl: a resubmit or a
    // resume, and the run it came from. Holds for that one run.
    void setNextRun(RunKind kind, qint64 parentRun);
    // The next run posts to every page, also to those that accepted the site within the repost
    // interval of the settings. Holds for that one run.
    void setNextRunIgnoresRepostInterval();

    // The run being recorded, or the last one; nothing when the history was unavailable.
    std::optional<qint64> runId() const;

    // The notification after a completed run, for a front end that waits for its answer.
    IndexNowOnSubmit &indexNow() { return m_indexNow; }
    const IndexNowOnSubmit &indexNow() const { return m_indexNow; }
    // The update-service pings and WebSub publishes after a completed run, likewise.
    ChannelsOnSubmit &channels() { return m_channels; }
    const ChannelsOnSubmit &channels() const { return m_channels; }

signals:
    // Once per run at most: the history could not be opened (runId() is empty then) or could
    // not take rows, which are tried again; the run goes on either way.
    void historyUnavailable(const QString &reason);
    // At the run's end: targets of the run whose rows the history lacks for good.
    void targetsUnrecorded(qint64 runId, qint64 targets);
    // Rows of the run that reached the file, for views that show a run as it goes.
    void targetsWritten(qint64 runId, qint64 rowsWritten);

private:
    void onStarted(qsizetype pageCount);
    void onTargetFinished(qsizetype position, const QString &address, const TransferOutcome &outcome);
    void onTargetSkipped(qsizetype position, const QString &address, const QDateTime &acceptedAt);
    void onSearchEnginesFinished(const TransferOutcome &outcome);
    void onEnded(bool completed);
    void onIndexNowFinished(const IndexNowOnSubmit::Outcome &outcome);
    QHash<qsizetype, QDateTime> recentlyAccepted(const SiteDetails &details, const EngineList &pages);

    SubmissionRun &m_run;
    FrontEnd m_frontEnd;
    DataLocations m_locations;
    RunKind m_nextKind = RunKind::All;
    std::optional<qint64> m_nextParent;
    bool m_nextIgnoresRepostInterval = false;
    // Kept after the run ends: the search-engine answer may come later.
    std::unique_ptr<RunRecorder> m_recorder;
    IndexNowOnSubmit m_indexNow;
    ChannelsOnSubmit m_channels;
};
