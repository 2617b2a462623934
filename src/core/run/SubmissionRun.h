#pragma once

#include "core/enginelist/EngineList.h"
#include "core/net/Inet.h"
#include "core/net/TransferOutcome.h"
#include "core/run/PageSchedule.h"
#include "core/settings/TransferSettings.h"
#include "core/site/SiteDetails.h"
#include "core/storage/DataLocations.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class SubmissionView;

// One run: posts the FFA record to every target one after the other, then the address once to
// the submission service, and ends in the summary. It is driven by the transfer component's
// states, the pause timer and STOP!, so the window stays responsive and nothing spins while a
// request is out. "Submit!" starts it over lot.vl with the window's details; start() takes
// details, targets and settings from any caller (a resubmit, a resume, the command line), and
// every caller learns each target's outcome from targetFinished.
class SubmissionRun : public QObject
{
    Q_OBJECT

public:
    // Submit! reads the settings, the endpoints and lot.vl from locations.
    SubmissionRun(SubmissionView &view, DataLocations locations, QObject *parent = nullptr);

    // "Submit!": reads the settings, checks the window's details and runs over lot.vl. Does
    // nothing while a run is in progress.
    void Submit();
    // A run over the given targets with details the caller has checked; the caption, the
    // running state, the progress and the endings are those of "Submit!". Does nothing while
    // a run is in progress.
    void start(const SiteDetails &details, EngineList targets, const TransferSettings &settings);
    // "STOP!": the run ends before its next FFA request.
    void Stop();

    bool isRunning() const { return m_phase != Phase::Idle; }
    // Entries of the last run's engine list.
    qsizetype PageCount() const { return m_pageCount; }

    Inet &Inet1() { return m_inet1; }
    Inet &Inet2() { return m_inet2; }
    const QTimer &Timer2() const { return m_timer2; }

    // The pauses around the search-engine request last one tick of this interval.
    void setPauseInterval(std::chrono::milliseconds interval);
    // The window's STOP! pressed during the last request lets the run complete; the command
    // line's stop is a stop wherever it comes: after the last page no search-engine request
    // follows and the run ends stopped.
    void setStopBeforeClosing(bool stopBeforeClosing);
    // How many pages the FFA phase posts to at once, for every later run, in place of the
    // stored setting each run otherwise reads. With one, the run is the one-at-a-time run;
    // with more, no two requests go to one host at once, the progress counts finished pages
    // and STOP! lets the requests out end before the stopped ending.
    void setConnections(int connections);
    // Which pages each run leaves alone (0-based positions), each with the time it accepted the
    // same site before; asked once as a run begins, after the details are checked. A skipped
    // page is reported through targetSkipped instead of being posted to, advances the progress
    // and is not counted in the summary. Without a rule, or with nothing to skip, the run is
    // the plain one.
    using SkipRule = std::function<QHash<qsizetype, QDateTime>(const SiteDetails &details, const EngineList &pages)>;
    void setSkipRule(SkipRule rule);

    // The pages of the run in progress, in their order; empty while idle.
    const EngineList &targets() const { return m_engineList; }
    // What the run is sending, while it runs.
    const SiteDetails &details() const { return m_submitted; }
    // The SHA-256 of the database text the run read; empty for targets given as addresses.
    const QString &databaseSha256() const { return m_databaseSha256; }

signals:
    // A run has begun over this many targets.
    void started(qsizetype pageCount);
    // A target's request has been sent off: its 1-based position in the run.
    void targetStarted(qsizetype position);
    // A target the skip rule left out, with when it accepted the site before.
    void targetSkipped(qsizetype position, const QString &address, const QDateTime &acceptedAt);
    // A target has ended: its 1-based position in the run, its address, and what happened.
    void targetFinished(qsizetype position, const QString &address, const TransferOutcome &outcome);
    // The search-engine request has ended; it may end after the run does.
    void searchEnginesFinished(const TransferOutcome &outcome);
    // The run is back to idle: completed, or stopped by STOP!.
    void ended(bool completed);

private:
    enum class Phase {
        Idle,
        Ffa,
        Closing,
        Ending
    };

    void applySettings(const TransferSettings &settings);
    void begin(const SiteDetails &details, EngineList targets);
    void startNextRequest();
    void fillConnections();
    void Inet1_RequestStateChanged(qint64 request, int state);
    void Inet1_RequestFinished(qint64 request, const TransferOutcome &outcome);
    bool isParallel() const { return m_schedule != nullptr; }
    bool skip(qsizetype index);
    void Inet1_StateChanged(int state);
    void Inet1_Finished(const TransferOutcome &outcome);
    void Timer2_Timer();
    bool stopsBeforeClosing() const;
    void pause(void (SubmissionRun::*then)());
    bool holdWhileStopNoticeOpen(void (SubmissionRun::*step)());
    void sendToSearchEngines();
    void completedEnding();
    void stoppedEnding();
    void returnToIdle();

    SubmissionView &m_view;
    DataLocations m_locations;
    Inet m_inet1;
    Inet m_inet2;
    QTimer m_timer2;
    Phase m_phase = Phase::Idle;
    EngineList m_engineList;
    qsizetype m_pageCount = 0;
    qsizetype m_engineIndex = 0;
    // The site details as they stood when "Submit!" accepted them: New or Open during the
    // run changes the fields, not what this run sends.
    SiteDetails m_submitted;
    QString m_databaseSha256;
    QString m_ffaBody;
    bool m_stopRequested = false;
    bool m_stopBeforeClosing = false;
    bool m_requestDone = false;
    std::optional<int> m_connectionsChosen;
    SkipRule m_skipRule;
    QHash<qsizetype, QDateTime> m_skipped;
    // With several connections: the order of the pages, the requests out by the number Inet1
    // gave them with their positions, and how many pages have finished.
    int m_connections = 1;
    std::unique_ptr<PageSchedule> m_schedule;
    std::map<qint64, qsizetype> m_inFlight;
    qsizetype m_finishedCount = 0;
    // What the current pause leads to; empty while no pause waits for the timer.
    void (SubmissionRun::*m_afterPause)() = nullptr;
    // "This might take a momment!" is on screen: the next step waits for its dismissal, so
    // the stopped ending or the summary never opens on top of it.
    bool m_stopNoticeOpen = false;
    void (SubmissionRun::*m_heldStep)() = nullptr;
};
