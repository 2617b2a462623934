#include "core/indexnow/IndexNowBatch.h"

#include "core/indexnow/IndexNowKey.h"

#include <QHash>

QList<IndexNowBatch> IndexNowBatch::split(const QList<IndexNowAddress> &pages, const QString &key,
                                          const QString &keyLocation, qsizetype limit)
{
    const IndexNowAddress givenLocation = IndexNowAddress::check(keyLocation);
    QList<IndexNowBatch> batches;
    // Per host, the batch that still takes addresses.
    QHash<QString, qsizetype> openBatch;
    for (const IndexNowAddress &page : pages) {
        const QString host = page.host();
        auto open = openBatch.find(host);
        if (open == openBatch.end() || batches[*open].urls.size() >= limit) {
            IndexNowBatch batch;
            batch.host = host;
            batch.keyLocation = !keyLocation.isEmpty() && givenLocation.isUsable() && givenLocation.host() == host
                                    ? givenLocation.text()
                                    : IndexNowKey::defaultLocation(page.url, key);
            batches.append(batch);
            open = openBatch.insert(host, batches.size() - 1);
        }
        batches[*open].urls.append(page.text());
    }
    return batches;
}
