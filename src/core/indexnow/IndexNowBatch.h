#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The addresses of one IndexNow request: all on one host, at most the service's limit.
struct IndexNowBatch {
    // The service takes no more addresses than this in one request.
    static constexpr qsizetype MaximumUrls = 10'000;

    QString host;
    QString keyLocation;
    // The addresses as sent, each followed by a line feed, which no checked address holds: a
    // list of a million addresses then costs little more than its text.
    QByteArray urlLines;
    qsizetype urlCount = 0;

    QStringList urls() const;
};
