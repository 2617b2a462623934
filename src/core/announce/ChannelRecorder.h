#pragma once

#include "core/announce/ServiceAnswer.h"
#include "core/base/Result.h"
#include "core/history/AnnouncementRecords.h"
#include "core/history/HistoryWriter.h"
#include "core/indexnow/AnnouncementRecorder.h"

#include <QString>
#include <QStringList>

#include <chrono>

// Keeps a ping of the update services or a publish to a feed's hubs in the history's
// announcement ledger, as IndexNow announcements are kept: the announcement (its channel
// 'ping' or 'websub'), one address (the site's, or the feed's) for every service, each
// attempt's answer and the outcome, through the recorder IndexNow uses.
class ChannelRecorder
{
public:
    explicit ChannelRecorder(const QString &historyPath);

    // start.channel says which; the announcement's id, or why the history cannot take it
    // (then nothing else is recorded).
    Result<qint64> begin(const AnnouncementStart &start, const QStringList &services, const QString &address);
    void record(const ServiceAnswer &answer);
    void end(RunOutcome outcome);
    // Waits a bounded time for every write; the first reason a write failed, if one did.
    Failure finish(std::chrono::milliseconds bound = HistoryWriter::LastWriteWait);

    qint64 id() const { return m_recorder.id(); }

private:
    AnnouncementRecorder m_recorder;
    QString m_address;
};
