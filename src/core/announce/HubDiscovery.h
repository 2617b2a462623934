#pragma once

#include "core/base/Result.h"
#include "core/settings/TransferSettings.h"

#include <QString>
#include <QStringList>

#include <chrono>

class Inet;

// The WebSub hubs of a feed on the web: the feed is fetched with the limits a sitemap has
// (size, gzip, the whole time), and its hubs read from the document and the answer's Link
// headers. The fetch waits for its answer as a sitemap's does, while the event loop runs.
class HubDiscovery
{
public:
    HubDiscovery(Inet &inet, TransferSettings transfer);

    // The hubs, at least one; the reason when the feed cannot be fetched or read, or names none.
    Result<QStringList> discover(const QString &feed);
    // For a slot that runs while discover waits: gives the fetch up.
    void stop();
    bool wasStopped() const { return m_stopRequested; }

    static std::chrono::seconds timeLimit();

private:
    Inet &m_inet;
    TransferSettings m_transfer;
    bool m_stopRequested = false;
};
