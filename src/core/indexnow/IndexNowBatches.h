#pragma once

#include "core/base/Failure.h"

#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/IndexNowBatch.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The requests of one submission, filled one address at a time while a list is read, so that
// a long list is never held twice. Addresses are grouped by host, in the order each host first
// appears, keep their order within a host and are cut into requests of at most limit
// addresses. Each request names the key location given, or else "/KEY.txt" on its host.
class IndexNowBatches
{
public:
    // The key and key location are those the caller has checked.
    IndexNowBatches(QString key, QString keyLocation, qsizetype limit = IndexNowBatch::MaximumUrls);

    // Checks the address and adds it; nothing added and the reason as a sentence when it cannot
    // be announced. A key location given must be on the host of every address: the service
    // refuses a request whose key file is on another host.
    [[nodiscard]] Failure add(const QString &address);

    const QString &key() const { return m_key; }
    const QString &keyLocation() const { return m_keyLocation; }
    const QList<IndexNowBatch> &batches() const { return m_batches; }
    qsizetype addressCount() const { return m_addressCount; }

private:
    QString m_key;
    QString m_keyLocation;
    IndexNowAddress m_location;
    qsizetype m_limit;
    QList<IndexNowBatch> m_batches;
    // Per host, the batch that still takes addresses.
    QHash<QString, qsizetype> m_openBatch;
    qsizetype m_addressCount = 0;
};
