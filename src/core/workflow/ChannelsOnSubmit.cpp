/*
 * Sends update-service pings and then a WebSub publish once a submission run has completed and its
 * search-engine request has ended, in either order. The run's signals drive it: the start stops
 * leftover sending and captures title and address, and the later of the two endings calls begin().
 * From there the channels go one after the other, pings first, each noting its answers in the
 * history through its own recorder and adding a line to a shared summary. Every path that began
 * sending leads to done(), which emits that summary; stop() cuts the chain short and also ends
 * there.
 */
#include "core/workflow/ChannelsOnSubmit.h"

#include "core/announce/HubDiscovery.h"
#include "core/announce/UpdateServiceList.h"
#include "core/announce/UpdateServicePing.h"
#include "core/announce/WebSubPublish.h"
#include "core/net/Inet.h"
#include "core/run/SubmissionRun.h"
#include "core/settings/TransferSettings.h"

#include <QTimer>

#include <utility>

namespace {

// For "Update services" with 3 accepted out of 5 services this gives "Update services: 3 of 5
// accepted."
QString tally(const QString &what, const ChannelResult &result)
{
    return QStringLiteral("%1: %2 of %3 accepted.").arg(what).arg(result.accepted).arg(result.services);
}

} // namespace

ChannelsOnSubmit::ChannelsOnSubmit(SubmissionRun &run, DataLocations locations, FrontEnd frontEnd,
                                   std::function<std::optional<qint64>()> runId, QObject *parent)
    : QObject(parent)
    , m_run(run)
    , m_locations(std::move(locations))
    , m_frontEnd(frontEnd)
    , m_runId(std::move(runId))
{
    connect(&run, &SubmissionRun::started, this, &ChannelsOnSubmit::onStarted);
    connect(&run, &SubmissionRun::searchEnginesFinished, this, &ChannelsOnSubmit::onSearchEnginesFinished);
    connect(&run, &SubmissionRun::ended, this, &ChannelsOnSubmit::onEnded);
}

ChannelsOnSubmit::~ChannelsOnSubmit() = default;

// Title and address are copied here because sending starts only later, after the run's own work.
void ChannelsOnSubmit::onStarted()
{
    // What the run before still sends belongs to that run, not this one.
    stop();
    m_title = m_run.details().title;
    m_address = m_run.details().url;
    m_moment.runStarted();
}

// Yields settings only when the run completed first and left them waiting; if the run is still
// going, onEnded() begins the sending instead.
void ChannelsOnSubmit::onSearchEnginesFinished()
{
    if (const auto due = m_moment.searchEnginesEnded())
        begin(*due);
}

// A run that did not complete, or one with both channels switched off, leaves nothing waiting, so
// no summary is emitted for it.
void ChannelsOnSubmit::onEnded(bool completed)
{
    if (!completed)
        return;
    // Read now, so that a change made in the window during the run applies to it.
    UpdateServiceSettings settings = UpdateServiceSettings::read(m_locations);
    if (!settings.pingOnSubmit && !settings.publishOnSubmit)
        return;
    if (const auto due = m_moment.runCompleted(std::move(settings)))
        begin(*due);
}

void ChannelsOnSubmit::begin(const UpdateServiceSettings &settings)
{
    // Recorders left from the previous sending are dropped first, so that no answer of this one
    // lands in an older history entry.
    m_pingRecorder.reset();
    m_publishRecorder.reset();
    m_settings = settings;
    m_summary.clear();
    // Publishing is only marked as due here; startPublish() uses the mark up, whether it is called
    // from here or after the pings.
    m_publishDue = settings.publishOnSubmit;
    if (settings.pingOnSubmit)
        startPing(settings);
    else
        startPublish();
}

// The run id is asked for when a channel starts, not when this object is made; without a callback
// the entry carries no run id.
AnnouncementStart ChannelsOnSubmit::afterRun(AnnouncementChannel channel) const
{
    AnnouncementStart start;
    start.channel = channel;
    start.frontEnd = m_frontEnd;
    start.source = AnnouncementSource::AfterRun;
    start.runId = m_runId ? m_runId() : std::nullopt;
    start.addresses = 1;
    return start;
}

// Whatever becomes of the pings, refused or finished, startPublish() follows, so a ping failure
// does not hold back WebSub.
void ChannelsOnSubmit::startPing(const UpdateServiceSettings &settings)
{
    const QStringList services = UpdateServiceList::read(m_locations);
    // The run's title stands in when no site name is set.
    PingRequest request{settings.siteName.isEmpty() ? m_title : settings.siteName, m_address, {}, settings.feed};
    auto *ping = new UpdateServicePing(TransferSettings::read(m_locations), this);
    connect(ping, &UpdateServicePing::answered, this, [this](const ServiceAnswer &answer) {
        if (m_pingRecorder)
            m_pingRecorder->record(answer);
        emit answered(AnnouncementChannel::Ping, answer);
    });
    connect(ping, &UpdateServicePing::finished, this, [this, ping](const ChannelResult &result) {
        // Deleted later, not at once, because the object is still emitting this signal. m_ping is
        // cleared before publishing starts, so a stop() from then on leaves the ended ping alone.
        ping->deleteLater();
        m_ping = nullptr;
        if (m_pingRecorder)
            m_pingRecorder->end(result.stopped ? RunOutcome::Stopped : RunOutcome::Completed);
        m_summary.append(tally(QStringLiteral("Update services"), result));
        startPublish();
    });
    // A refused start can delete the object directly: m_ping does not point to it yet.
    if (const Failure refused = ping->start(services, request)) {
        delete ping;
        m_summary.append(QStringLiteral("Update services: nothing sent. %1").arg(*refused));
        startPublish();
        return;
    }
    m_ping = ping;
    m_pingRecorder = std::make_unique<ChannelRecorder>(m_locations.historyFile);
    // The run's row stands whatever happens here; a history that cannot take the ping has
    // already said so through the run.
    if (!m_pingRecorder->begin(afterRun(AnnouncementChannel::Ping), services, m_address))
        m_pingRecorder.reset();
}

void ChannelsOnSubmit::startPublish()
{
    // Taking the mark while testing it lets one begin() publish at most once. With publishing off,
    // this is where the sending ends after the pings.
    if (!std::exchange(m_publishDue, false)) {
        done();
        return;
    }
    const QString feed = m_settings ? m_settings->feed : QString();
    if (feed.isEmpty()) {
        m_summary.append(QStringLiteral("WebSub: nothing sent. No feed address is set."));
        done();
        return;
    }
    auto *publish = new WebSubPublish(TransferSettings::read(m_locations), this);
    // Set before hubs are looked for, so that stop() sees a publish under way even while nothing
    // has been sent.
    m_publish = publish;
    // Reading the feed waits in a loop of its own: not inside the slot that reported the
    // pings' end, while their transfer component is still reporting.
    QTimer::singleShot(0, this, [this, publish, feed] {
        Inet inet;
        HubDiscovery discovery(inet, TransferSettings::read(m_locations));
        // Points to a local object, so it is valid only while discover() runs; stop() uses it to
        // break off that wait, and it is cleared as soon as the call returns.
        m_discovery = &discovery;
        const auto hubs = discovery.discover(feed);
        m_discovery = nullptr;
        // Stopped meanwhile: the publish is gone.
        if (!m_publish)
            return;
        if (!hubs) {
            // Cleared before done(), so a slot on finished() that calls stop() finds nothing under
            // way and no second summary is emitted.
            m_publish = nullptr;
            publish->deleteLater();
            m_summary.append(QStringLiteral("WebSub: nothing sent. %1").arg(hubs.error()));
            done();
            return;
        }
        connect(publish, &WebSubPublish::answered, this, [this](const ServiceAnswer &answer) {
            if (m_publishRecorder)
                m_publishRecorder->record(answer);
            emit answered(AnnouncementChannel::WebSub, answer);
        });
        connect(publish, &WebSubPublish::finished, this, [this, publish](const ChannelResult &result) {
            publish->deleteLater();
            m_publish = nullptr;
            if (m_publishRecorder)
                m_publishRecorder->end(result.stopped ? RunOutcome::Stopped : RunOutcome::Completed);
            m_summary.append(tally(QStringLiteral("WebSub hubs"), result));
            done();
        });
        if (const Failure refused = publish->start(feed, hubs.value())) {
            m_publish = nullptr;
            publish->deleteLater();
            m_summary.append(QStringLiteral("WebSub: nothing sent. %1").arg(*refused));
            done();
            return;
        }
        m_publishRecorder = std::make_unique<ChannelRecorder>(m_locations.historyFile);
        if (!m_publishRecorder->begin(afterRun(AnnouncementChannel::WebSub), hubs.value(), feed))
            m_publishRecorder.reset();
    });
}

// The summary is emptied as it is handed over, so the next sending starts without old lines.
void ChannelsOnSubmit::done()
{
    m_settings.reset();
    emit finished(std::exchange(m_summary, {}));
}

void ChannelsOnSubmit::stop()
{
    // Cancelling also covers a completed run whose settings still wait for the search engines:
    // nothing was sent yet, but finished() is emitted for it too.
    const bool waiting = m_moment.cancel();
    m_publishDue = false;
    UpdateServicePing *ping = std::exchange(m_ping, nullptr);
    WebSubPublish *publish = std::exchange(m_publish, nullptr);
    // With nothing waiting or sending, it returns without a signal, so a first run's start emits
    // no summary.
    if (!waiting && !ping && !publish)
        return;
    // Disconnected before being stopped: otherwise a finished() from the ping would add its tally
    // and go on to startPublish(). The handlers' work, ending the recorder and deleting the
    // sender, is therefore done below.
    for (QObject *sender : {static_cast<QObject *>(ping), static_cast<QObject *>(publish)}) {
        if (sender)
            sender->disconnect(this);
    }
    if (ping) {
        ping->stop();
        ping->deleteLater();
        if (m_pingRecorder)
            m_pingRecorder->end(RunOutcome::Stopped);
    }
    if (m_discovery)
        m_discovery->stop();
    if (publish) {
        // The recorder exists only once hubs were found and the publish started; a stop during
        // discovery has no history entry to end.
        if (m_publishRecorder && publish->isRunning())
            m_publishRecorder->end(RunOutcome::Stopped);
        publish->stop();
        publish->deleteLater();
    }
    // Lines already gathered stay, so a stop during publishing still reports the pings' tally
    // ahead of this one.
    m_summary.append(QStringLiteral("Given up before every answer came."));
    done();
}
