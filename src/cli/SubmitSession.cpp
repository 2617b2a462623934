#include "cli/SubmitSession.h"

#include "cli/Console.h"
#include "cli/JsonLine.h"
#include "core/history/TargetVerdict.h"

#include <QUrl>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace {

std::optional<int> optionalHttpStatus(const TransferOutcome &outcome)
{
    return outcome.httpStatus != 0 ? std::optional<int>(outcome.httpStatus) : std::nullopt;
}

// One finished page, named as the run history's targets table names its columns.
const QList<Listing::Column> PageColumns{
    {QStringLiteral("run"), QStringLiteral("Run"), true},
    {QStringLiteral("position"), QStringLiteral("Position"), true},
    {QStringLiteral("address"), QStringLiteral("Address"), false},
    {QStringLiteral("verdict"), QStringLiteral("Outcome"), false},
    {QStringLiteral("state"), QStringLiteral("State"), true},
    {QStringLiteral("http_status"), QStringLiteral("HTTP"), true},
    {QStringLiteral("error"), QStringLiteral("Error"), false},
    {QStringLiteral("total_ms"), QStringLiteral("Total ms"), true},
};

} // namespace

SubmitSession::SubmitSession(const SubmitPlan &plan, Settings settings, const DataLocations &locations)
    : m_details(plan.details)
    , m_settings(std::move(settings))
    , m_answerSeconds(m_settings.transfer.timeoutSeconds > 0 ? m_settings.transfer.timeoutSeconds : 300)
    , m_view(plan.details)
    , m_run(m_view, locations)
    , m_recording(m_run, FrontEnd::CommandLine, locations)
{
    m_view.setQuiet(m_settings.quiet);
    if (!m_settings.progress)
        m_view.progressLine().disable();
    if (m_settings.format)
        m_listing.emplace(*m_settings.format, PageColumns);

    // A person at a terminal or a cron job has no use for the window's pauses.
    m_run.setPauseInterval(0ms);
    // Ctrl+C on the last page is a stop like on any other: no search-engine request follows.
    m_run.setStopBeforeClosing(true);
    m_run.setConnections(m_settings.connections);
    if (plan.parent)
        m_recording.setNextRun(plan.parent->first, plan.parent->second);
    if (m_settings.ignoreRepostInterval)
        m_recording.setNextRunIgnoresRepostInterval();

    QObject::connect(&m_recording, &RunRecording::historyUnavailable,
                     [this](const QString &reason) { onHistoryUnavailable(reason); });
    QObject::connect(&m_recording, &RunRecording::targetsUnrecorded,
                     [this](qint64 runId, qint64 targets) { onTargetsUnrecorded(runId, targets); });
    QObject::connect(&m_run, &SubmissionRun::targetSkipped, [this] { ++m_tally.skipped; });
    QObject::connect(&m_run, &SubmissionRun::started, [this](qsizetype) { showAddressAt(0); });
    // With several pages out, the line shows the one most recently started.
    if (m_settings.connections > 1)
        QObject::connect(&m_run, &SubmissionRun::targetStarted,
                         [this](qsizetype position) { showAddressAt(position - 1); });
    QObject::connect(&m_run, &SubmissionRun::targetFinished,
                     [this](qsizetype position, const QString &address, const TransferOutcome &outcome) {
                         onTargetFinished(position, address, outcome);
                     });
    QObject::connect(&m_run, &SubmissionRun::searchEnginesFinished, [this](const TransferOutcome &outcome) {
        m_searchEngines = outcome;
        if (m_ended)
            waitOrQuit();
    });
    QObject::connect(&m_recording.indexNow(), &IndexNowOnSubmit::finished,
                     [this](const IndexNowOnSubmit::Outcome &outcome) {
                         m_indexNowOutcome = outcome;
                         if (m_ended && m_searchEngines)
                             waitOrQuit();
                     });
    QObject::connect(&m_recording.channels(), &ChannelsOnSubmit::finished, [this](const QStringList &summary) {
        m_channelSummary = summary;
        if (m_ended && m_searchEngines)
            waitOrQuit();
    });
    QObject::connect(&m_run, &SubmissionRun::ended, [this](bool completed) {
        m_ended = true;
        m_completed = completed;
        waitOrQuit();
    });
    m_answerBound.setSingleShot(true);
    QObject::connect(&m_answerBound, &QTimer::timeout, &m_loop, &QEventLoop::quit);
}

SubmitOutcome SubmitSession::run(EngineList targets)
{
    // The first signal is STOP!: the page being posted to gets its answer, nothing further is
    // sent. A second one gives up that request at once; after the run, one gives up waiting
    // for the search-engine service and IndexNow.
    SignalPipe signalPipe({SIGINT, SIGTERM});
    QObject::connect(&signalPipe, &SignalPipe::received, [this](int) { onSignal(); });

    m_run.start(m_details, std::move(targets), m_settings.transfer);
    if (!m_ended || answersAwaited())
        m_loop.exec();
    m_view.progressLine().erase();
    if (m_listing)
        m_listing->finish();

    SubmitOutcome outcome;
    outcome.pages = m_run.PageCount();
    outcome.tally = m_tally;
    outcome.runId = recordedRunId();
    outcome.completed = m_completed;
    outcome.interrupted = m_interrupted;
    outcome.repostIntervalOn = m_settings.repostIntervalOn;
    if (m_searchEngines)
        outcome.searchEnginesStatus = optionalHttpStatus(*m_searchEngines);
    if (m_indexNowOutcome)
        outcome.indexNowText = m_indexNowOutcome->text;
    outcome.channelSummary = m_channelSummary;
    return outcome;
}

void SubmitSession::showAddressAt(qsizetype index)
{
    m_currentAddress = index < m_run.targets().size() ? m_run.targets().at(index) : QString();
    m_view.progressLine().setAddress(m_currentAddress);
}

void SubmitSession::onTargetFinished(qsizetype position, const QString &address, const TransferOutcome &outcome)
{
    const std::optional<int> status = optionalHttpStatus(outcome);
    const TargetVerdict verdict = TargetVerdicts::classify(outcome.state, status);
    switch (verdict) {
    case TargetVerdict::Accepted: ++m_tally.accepted; break;
    case TargetVerdict::Refused: ++m_tally.refused; break;
    case TargetVerdict::Failed: ++m_tally.failed; break;
    case TargetVerdict::Skipped: break;
    }
    m_view.progressLine().setTally(m_tally.accepted, m_tally.refused, m_tally.failed);
    if (m_settings.connections == 1)
        showAddressAt(position);
    if (!m_listing)
        return;
    m_listing->add({JsonLine::orNull(recordedRunId()), qint64(position), address, TargetVerdicts::text(verdict),
                    outcome.state, JsonLine::orNull(status),
                    outcome.errorText.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(outcome.errorText),
                    outcome.times.total});
    // Nobody reads the results any more (`| head -1`): a stop, as by Ctrl+C.
    if (Console::outputFailure() && !m_stopRequested) {
        m_stopRequested = true;
        m_run.Stop();
    }
}

void SubmitSession::onHistoryUnavailable(const QString &reason)
{
    m_view.progressLine().erase();
    if (m_recording.runId()) {
        Console::error(QStringLiteral("the run history cannot take the pages of this run now; they are tried again "
                                      "every second and at the end: ")
                       + reason);
        return;
    }
    m_historyAvailable = false;
    Console::error(QStringLiteral("the run history is unavailable, so this run is not recorded: ") + reason);
}

void SubmitSession::onTargetsUnrecorded(qint64 runId, qint64 targets)
{
    m_view.progressLine().erase();
    Console::error(QStringLiteral("the run history could not record %1 of the pages run %2 tried; the run is marked "
                                  "so, and it cannot be resumed")
                       .arg(targets)
                       .arg(runId));
}

void SubmitSession::onSignal()
{
    if (m_run.isRunning()) {
        if (!std::exchange(m_stopRequested, true))
            stop();
        else
            m_run.Inet1().Cancel();
    } else if (m_ended && answersAwaited()) {
        m_interrupted = true;
        // First, so that the search-engine answer the cancel brings sends nothing more.
        m_recording.indexNow().stop();
        m_recording.channels().stop();
        m_run.Inet2().Cancel();
    }
}

void SubmitSession::stop()
{
    m_run.Stop();
    // The wait that follows can be long; a person must know what for, and the way out.
    if (m_settings.quiet)
        return;
    m_view.progressLine().erase();
    const QString host = QUrl(m_currentAddress).host();
    Console::err(QStringLiteral("Stopping: waiting for %1 (up to %2 s); press Ctrl+C again to give up now\n")
                     .arg(host.isEmpty() ? m_currentAddress : host)
                     .arg(m_answerSeconds));
}

bool SubmitSession::answersAwaited() const
{
    return m_completed
           && (!m_searchEngines || m_recording.indexNow().isPending() || m_recording.channels().isPending());
}

// Called at the run's end and at each answer after it.
void SubmitSession::waitOrQuit()
{
    if (!answersAwaited()) {
        m_loop.quit();
        return;
    }
    // Each request ends by its own time-out; the bound, started afresh for each answer awaited,
    // is there for a transfer that would never report, so the command cannot hang in a cron job.
    m_answerBound.start(std::chrono::seconds(m_answerSeconds) + 5s);
}

std::optional<qint64> SubmitSession::recordedRunId() const
{
    return m_historyAvailable ? m_recording.runId() : std::nullopt;
}
