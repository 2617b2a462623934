#pragma once

#include "core/indexnow/IndexNowAddress.h"

#include <QList>
#include <QString>
#include <QStringList>

// The addresses of one IndexNow request: all on one host, at most the service's limit.
struct IndexNowBatch {
    // The service takes no more addresses than this in one request.
    static constexpr qsizetype MaximumUrls = 10'000;

    QString host;
    QString keyLocation;
    QStringList urls;

    // Groups the pages by host, in the order each host first appears, keeps the pages' order
    // within a host and cuts each group into requests of at most limit addresses. The key
    // location given is used for the batches on its own host; every other host gets its
    // default "/KEY.txt", because the service only accepts a key file on the submitted host.
    static QList<IndexNowBatch> split(const QList<IndexNowAddress> &pages, const QString &key,
                                      const QString &keyLocation, qsizetype limit = MaximumUrls);
};
