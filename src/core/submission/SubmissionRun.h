#pragma once

#include "core/submission/EngineList.h"
#include "core/submission/Inet.h"
#include "core/submission/SiteValidation.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class SubmissionView;

// One "Submit!": checks the details, posts the FFA record to every page of the engine
// database one after the other, then the address once to the submission service, and ends
// in the summary. It is driven by the transfer component's states, the pause timer and
// STOP!, so the window stays responsive and nothing spins while a request is out.
class SubmissionRun : public QObject
{
    Q_OBJECT

public:
    explicit SubmissionRun(SubmissionView &view, QObject *parent = nullptr);

    // "Submit!"; does nothing while a run is in progress.
    void Submit();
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

private:
    enum class Phase { Idle, Ffa, Closing, Ending };

    void startNextRequest();
    void Inet1_StateChanged(int state);
    void Timer2_Timer();
    void pause(void (SubmissionRun::*then)());
    bool holdWhileStopNoticeOpen(void (SubmissionRun::*step)());
    void sendToSearchEngines();
    void completedEnding();
    void stoppedEnding();
    void returnToIdle();

    SubmissionView &m_view;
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
    QString m_ffaBody;
    bool m_stopRequested = false;
    bool m_requestDone = false;
    // What the current pause leads to; empty while no pause waits for the timer.
    void (SubmissionRun::*m_afterPause)() = nullptr;
    // "This might take a momment!" is on screen: the next step waits for its dismissal, so
    // the stopped ending or the summary never opens on top of it.
    bool m_stopNoticeOpen = false;
    void (SubmissionRun::*m_heldStep)() = nullptr;
};
