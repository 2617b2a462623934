#pragma once

#include "cli/Listing.h"
#include "cli/SignalPipe.h"
#include "cli/SubmitOutcome.h"
#include "cli/SubmitPlan.h"
#include "cli/TerminalView.h"
#include "core/net/TransferOutcome.h"
#include "core/run/SubmissionRun.h"
#include "core/settings/TransferSettings.h"
#include "core/workflow/IndexNowOnSubmit.h"
#include "core/workflow/RunRecording.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

// One submit at a terminal, from the first page to the last answer awaited: the run and its
// record in the history, the progress line and the per-page records, Ctrl+C, and the waits
// after the run for the search-engine service, IndexNow, the update services and the hubs, each bounded so that a cron job
// never hangs.
class SubmitSession
{
public:
    struct Settings {
        TransferSettings transfer;
        int connections = 1;
        // --again: pages that accepted the site within the repost interval get it once more.
        bool ignoreRepostInterval = false;
        bool repostIntervalOn = false;
        // One record per finished page on standard output, in this form.
        std::optional<Listing::Format> format;
        bool quiet = false;
        bool progress = true;
    };

    SubmitSession(const SubmitPlan &plan, Settings settings, const DataLocations &locations);
    SubmitSession(const SubmitSession &) = delete;
    SubmitSession &operator=(const SubmitSession &) = delete;

    // Runs until the run has ended and its answers are in, or given up; prints nothing of the
    // outcome itself.
    SubmitOutcome run(EngineList targets);

private:
    void showAddressAt(qsizetype index);
    void onTargetFinished(qsizetype position, const QString &address, const TransferOutcome &outcome);
    void onHistoryUnavailable(const QString &reason);
    void onTargetsUnrecorded(qint64 runId, qint64 targets);
    void onSignal();
    void stop();
    bool answersAwaited() const;
    void waitOrQuit();
    std::optional<qint64> recordedRunId() const;

    SiteDetails m_details;
    Settings m_settings;
    // How long one request may take at most.
    int m_answerSeconds = 0;
    TerminalView m_view;
    std::optional<Listing> m_listing;
    SubmissionRun m_run;
    RunRecording m_recording;
    QEventLoop m_loop;
    QTimer m_answerBound;

    SubmitOutcome::Tally m_tally;
    // The page being posted to, for the progress line and the stop notice.
    QString m_currentAddress;
    bool m_historyAvailable = true;
    // By the first signal, or by standard output going away.
    bool m_stopRequested = false;
    bool m_ended = false;
    bool m_completed = false;
    bool m_interrupted = false;
    std::optional<TransferOutcome> m_searchEngines;
    std::optional<IndexNowOnSubmit::Outcome> m_indexNowOutcome;
    // A line per update service and hub the settings asked to tell.
    QStringList m_channelSummary;
};
