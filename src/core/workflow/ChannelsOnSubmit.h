#pragma once

#include "core/announce/ChannelRecorder.h"
#include "core/announce/ServiceAnswer.h"
#include "core/announce/UpdateServicePing.h"
#include "core/announce/UpdateServiceSettings.h"
#include "core/announce/WebSubPublish.h"
#include "core/history/RunVocabulary.h"
#include "core/storage/DataLocations.h"
#include "core/workflow/AfterSearchEngines.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HubDiscovery;
class SubmissionRun;

// "Also ping update services on Submit!" and "Also publish the feed to its hubs on Submit!":
// after a completed run, the site is pinged to every update service of the list, then the feed
// is published to its hubs, each recorded in the history's announcement ledger as following
// the run. Like the IndexNow notice, it waits for the run's search-engine request to end, so
// that every request of the run itself leaves exactly as it does without the ticks. A stopped
// run, or both boxes unticked: nothing is sent.
class ChannelsOnSubmit : public QObject
{
    Q_OBJECT

public:
    // The settings are read from locations when a run completes.
    ChannelsOnSubmit(SubmissionRun &run, DataLocations locations, FrontEnd frontEnd,
                     std::function<std::optional<qint64>()> runId, QObject *parent = nullptr);
    ~ChannelsOnSubmit() override;

    // The last run's pings or publishes are still to come or under way.
    bool isPending() const { return m_moment.isWaiting() || m_ping || m_publish || m_publishDue; }
    // Gives up whatever is pending; finished follows before this returns.
    void stop();

signals:
    // Every service's or hub's answer, as it comes.
    void answered(AnnouncementChannel channel, const ServiceAnswer &answer);
    // Once for each completed run whose settings asked for either, with what came of it in a
    // sentence per channel.
    void finished(const QStringList &summary);

private:
    void onStarted();
    void onSearchEnginesFinished();
    void onEnded(bool completed);
    void begin(const UpdateServiceSettings &settings);
    void startPing(const UpdateServiceSettings &settings);
    void startPublish();
    void done();
    AnnouncementStart afterRun(AnnouncementChannel channel) const;

    SubmissionRun &m_run;
    DataLocations m_locations;
    FrontEnd m_frontEnd;
    std::function<std::optional<qint64>()> m_runId;
    // The run's own snapshot: the fields may change once it has begun.
    QString m_title;
    QString m_address;
    AfterSearchEngines<UpdateServiceSettings> m_moment;
    std::optional<UpdateServiceSettings> m_settings;
    bool m_publishDue = false;
    QPointer<UpdateServicePing> m_ping;
    QPointer<WebSubPublish> m_publish;
    // While the feed is read, before the publish starts.
    HubDiscovery *m_discovery = nullptr;
    // Kept until the next run's, so that their writes finish meanwhile.
    std::unique_ptr<ChannelRecorder> m_pingRecorder;
    std::unique_ptr<ChannelRecorder> m_publishRecorder;
    QStringList m_summary;
};
