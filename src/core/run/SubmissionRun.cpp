#include "core/run/SubmissionRun.h"

#include "core/run/FfaStatusText.h"
#include "core/run/RequestBodies.h"
#include "core/run/SubmissionView.h"
#include "core/settings/Endpoints.h"
#include "core/settings/RunSettings.h"
#include "core/site/SiteValidation.h"

#include <QPointer>

namespace {

const QString MissingDatabaseMessage = QStringLiteral(
    "The engine database is missing or empty, so there is nowhere to submit your site.\n"
    "Click \"Update Database\" on the Welcome tab to download it, then press \"Submit!\" again.\n"
    "Or import a list of your own with \"Import…\" in the Engine Database window.");

} // namespace

SubmissionRun::SubmissionRun(SubmissionView &view, DataLocations locations, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_locations(std::move(locations))
{
    m_inet1.setObjectName(QStringLiteral("Inet1"));
    m_inet2.setObjectName(QStringLiteral("Inet2"));
    m_inet1.setRequestTimeout(30);
    m_inet2.setRequestTimeout(60);
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setInterval(3000);
    connect(&m_inet1, &Inet::StateChanged, this, &SubmissionRun::Inet1_StateChanged);
    connect(&m_inet1, &Inet::finished, this, &SubmissionRun::Inet1_Finished);
    connect(&m_inet1, &Inet::requestStateChanged, this, &SubmissionRun::Inet1_RequestStateChanged);
    connect(&m_inet1, &Inet::requestFinished, this, &SubmissionRun::Inet1_RequestFinished);
    connect(&m_inet2, &Inet::finished, this, &SubmissionRun::searchEnginesFinished);
    connect(&m_timer2, &QTimer::timeout, this, &SubmissionRun::Timer2_Timer);
}

void SubmissionRun::setPauseInterval(std::chrono::milliseconds interval)
{
    m_timer2.setInterval(interval);
    // A timer that keeps ticking at no interval would wake the event loop without end, a core
    // spent on nothing while the search-engine answer is awaited; with no pause to wait for, each
    // pause ends at the one tick it starts.
    m_timer2.setSingleShot(interval <= std::chrono::milliseconds::zero());
}

void SubmissionRun::setStopBeforeClosing(bool stopBeforeClosing)
{
    m_stopBeforeClosing = stopBeforeClosing;
}

void SubmissionRun::setConnections(int connections)
{
    m_connectionsChosen = connections;
}

void SubmissionRun::setSkipRule(SkipRule rule)
{
    m_skipRule = std::move(rule);
}

void SubmissionRun::Submit()
{
    if (m_phase != Phase::Idle)
        return;
    applySettings(TransferSettings::read(m_locations));

    const SiteDetails details = m_view.siteDetails();
    m_view.setCaption(details.title);
    if (const auto problem = ValidateDetails(details)) {
        m_view.showMessage(*problem);
        return;
    }

    m_view.setRunning(true);
    std::optional<EngineList> list = LoadEngineList(m_locations.liveFile);
    if (!list || list->isEmpty()) {
        m_view.showMessage(MissingDatabaseMessage);
        returnToIdle();
        return;
    }
    begin(details, std::move(*list));
}

void SubmissionRun::start(const SiteDetails &details, EngineList targets, const TransferSettings &settings)
{
    if (m_phase != Phase::Idle)
        return;
    applySettings(settings);
    m_view.setCaption(details.title);
    m_view.setRunning(true);
    begin(details, std::move(targets));
}

void SubmissionRun::applySettings(const TransferSettings &settings)
{
    settings.applyTo(m_inet1);
    settings.applyTo(m_inet2);
}

void SubmissionRun::begin(const SiteDetails &details, EngineList targets)
{
    m_engineList = std::move(targets);
    m_pageCount = m_engineList.size();
    m_databaseSha256 = m_engineList.sha256();
    m_stopRequested = false;
    m_submitted = details;
    m_ffaBody = BuildFfaBody(details.title, details.url, details.category, details.email);
    m_skipped = m_skipRule ? m_skipRule(m_submitted, m_engineList) : QHash<qsizetype, QDateTime>();
    m_view.setProgress(0, m_pageCount);

    m_phase = Phase::Ffa;
    m_engineIndex = 0;
    m_connections = m_connectionsChosen.value_or(RunSettings::read(m_locations).settings.connections);
    if (m_connections > 1) {
        m_schedule = std::make_unique<PageSchedule>(m_engineList);
        m_finishedCount = 0;
    }
    emit started(m_pageCount);
    if (isParallel())
        fillConnections();
    else
        startNextRequest();
}

void SubmissionRun::Stop()
{
    m_stopRequested = true;
    const QPointer<SubmissionRun> alive(this);
    m_stopNoticeOpen = true;
    m_view.showMessage(QStringLiteral("This might take a momment!"));
    if (!alive)
        return;
    m_stopNoticeOpen = false;
    if (auto step = std::exchange(m_heldStep, nullptr))
        (this->*step)();
}

// The notice's modal loop keeps delivering the transfer's reports and the timer's ticks; the
// request in flight may finish meanwhile, but whatever comes after it waits for the user.
bool SubmissionRun::holdWhileStopNoticeOpen(void (SubmissionRun::*step)())
{
    if (!m_stopNoticeOpen)
        return false;
    m_heldStep = step;
    return true;
}

void SubmissionRun::startNextRequest()
{
    if (holdWhileStopNoticeOpen(&SubmissionRun::startNextRequest))
        return;
    while (m_engineIndex < m_engineList.size() && skip(m_engineIndex))
        m_view.setProgress(++m_engineIndex, m_pageCount);
    if (m_engineIndex == m_engineList.size() && !stopsBeforeClosing()) {
        m_phase = Phase::Closing;
        m_view.setStatusText(QStringLiteral("Now submitting your site to the major FFA Networks"));
        pause(&SubmissionRun::sendToSearchEngines);
        return;
    }
    if (m_stopRequested) {
        stoppedEnding();
        return;
    }
    m_requestDone = false;
    emit targetStarted(m_engineIndex + 1);
    m_inet1.Execute(m_engineList.at(m_engineIndex), QStringLiteral("POST"), m_ffaBody, SubmitHeader());
}

// Starts pages until the connections are all busy, every page left waits for a busy host, or
// STOP! was pressed; once nothing is out any more, the phase ends as the one-at-a-time run's
// does after its last page or at a stop.
void SubmissionRun::fillConnections()
{
    if (m_phase != Phase::Ffa || holdWhileStopNoticeOpen(&SubmissionRun::fillConnections))
        return;
    while (!m_stopRequested && qsizetype(m_inFlight.size()) < m_connections) {
        const std::optional<qsizetype> index = m_schedule->next();
        if (!index)
            break;
        if (skip(*index)) {
            m_schedule->finished(*index);
            m_view.setProgress(++m_finishedCount, m_pageCount);
            continue;
        }
        emit targetStarted(*index + 1);
        const qint64 request = m_inet1.Execute(m_engineList.at(*index), QStringLiteral("POST"), m_ffaBody,
                                               SubmitHeader());
        m_inFlight.emplace(request, *index);
    }
    if (!m_inFlight.empty())
        return;
    if (m_schedule->exhausted() && !stopsBeforeClosing()) {
        m_phase = Phase::Closing;
        m_view.setStatusText(QStringLiteral("Now submitting your site to the major FFA Networks"));
        pause(&SubmissionRun::sendToSearchEngines);
        return;
    }
    stoppedEnding();
}

// Reports the page when the skip rule leaves it out.
bool SubmissionRun::skip(qsizetype index)
{
    const auto skipped = m_skipped.constFind(index);
    if (skipped == m_skipped.constEnd())
        return false;
    emit targetSkipped(index + 1, m_engineList.at(index), skipped.value());
    return true;
}

void SubmissionRun::Inet1_RequestStateChanged(qint64 request, int state)
{
    if (!isParallel() || m_phase != Phase::Ffa)
        return;
    const auto page = m_inFlight.find(request);
    if (page == m_inFlight.end())
        return;
    if (const auto text = FfaStatusText(state, m_engineList.at(page->second), m_inet1.ResponseCode(),
                                        m_inet1.ResponseInfo()))
        m_view.setStatusText(*text);
}

void SubmissionRun::Inet1_RequestFinished(qint64 request, const TransferOutcome &outcome)
{
    if (!isParallel() || m_phase != Phase::Ffa)
        return;
    const auto page = m_inFlight.find(request);
    if (page == m_inFlight.end())
        return;
    const qsizetype index = page->second;
    m_inFlight.erase(page);
    m_schedule->finished(index);
    m_view.setProgress(++m_finishedCount, m_pageCount);
    emit targetFinished(index + 1, m_engineList.at(index), outcome);
    QMetaObject::invokeMethod(this, &SubmissionRun::fillConnections, Qt::QueuedConnection);
}

void SubmissionRun::Inet1_StateChanged(int state)
{
    // Reports that arrive with no FFA request in progress change nothing.
    if (isParallel() || m_phase != Phase::Ffa || m_requestDone)
        return;
    if (const auto text = FfaStatusText(state, m_engineList.at(m_engineIndex), m_inet1.ResponseCode(),
                                        m_inet1.ResponseInfo()))
        m_view.setStatusText(*text);
}

// The outcome follows the final state at once, so the request is still this run's current one.
void SubmissionRun::Inet1_Finished(const TransferOutcome &outcome)
{
    if (isParallel() || m_phase != Phase::Ffa || m_requestDone)
        return;
    m_requestDone = true;
    const qsizetype position = ++m_engineIndex;
    m_view.setProgress(m_engineIndex, m_pageCount);
    emit targetFinished(position, m_engineList.at(position - 1), outcome);
    // Moving on from the event loop keeps the component's own signal delivery and any
    // modal message of the next step from nesting inside each other.
    QMetaObject::invokeMethod(this, &SubmissionRun::startNextRequest, Qt::QueuedConnection);
}

void SubmissionRun::sendToSearchEngines()
{
    if (stopsBeforeClosing()) {
        stoppedEnding();
        return;
    }
    // Nobody waits for this request or learns its outcome.
    m_inet2.Execute(SubmissionServiceAddress(Endpoints::SubmissionHost(m_locations)), QStringLiteral("POST"),
                    BuildEngineBody(m_submitted.url, m_submitted.email), SubmitHeader());
    m_view.setStatusText(QStringLiteral("Now submitting your site to the major Search Engines"));
    pause(&SubmissionRun::completedEnding);
}

bool SubmissionRun::stopsBeforeClosing() const
{
    return m_stopBeforeClosing && m_stopRequested;
}

// The timer keeps ticking once started, so a later pause ends at its next tick.
void SubmissionRun::pause(void (SubmissionRun::*then)())
{
    m_afterPause = then;
    if (!m_timer2.isActive())
        m_timer2.start();
}

void SubmissionRun::Timer2_Timer()
{
    const auto then = std::exchange(m_afterPause, nullptr);
    if (!then || holdWhileStopNoticeOpen(then))
        return;
    (this->*then)();
}

void SubmissionRun::completedEnding()
{
    // The pages tried: with nothing skipped, every entry.
    const qsizetype tried = m_pageCount - m_skipped.size();
    returnToIdle();
    emit ended(true);
    m_view.showSummary(tried);
}

void SubmissionRun::stoppedEnding()
{
    m_phase = Phase::Ending;
    m_view.showMessage(QStringLiteral("Stoped"));
    returnToIdle();
    emit ended(false);
}

// The list is read afresh by every run, so an ended run gives its memory back at once.
void SubmissionRun::returnToIdle()
{
    m_phase = Phase::Idle;
    m_schedule.reset();
    m_inFlight.clear();
    m_skipped.clear();
    m_engineList = EngineList{};
    m_submitted = SiteDetails{};
    m_databaseSha256.clear();
    m_view.setRunning(false);
    m_view.setCaption(QStringLiteral("Velocast"));
}
