#pragma once

#include "core/history/TargetVerdict.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// One FFA page a run tried and how it went: one row of the targets table.
struct TargetRecord {
    // 1-based within the run; a run tries its pages in this order.
    qint64 position = 0;
    QString address;
    // 11 (error) or 12 (completed); unset until the request ends.
    std::optional<int> state;
    std::optional<int> httpStatus;
    // Empty when there was none.
    QString error;
    QDateTime startedAt;
    // Phase times in milliseconds from the request's start, as the transfer measured them;
    // unset for a phase the request never reached.
    std::optional<double> nameLookupMs;
    std::optional<double> connectMs;
    std::optional<double> tlsMs;
    std::optional<double> firstByteMs;
    std::optional<double> totalMs;
    std::optional<qint64> bytesReceived;
    QString answerExcerpt;
    // For a page skipped by the repost interval: when it accepted the same site before.
    QDateTime acceptedEarlierAt;

    TargetVerdict verdict() const
    {
        return acceptedEarlierAt.isValid() ? TargetVerdict::Skipped : TargetVerdicts::classify(state, httpStatus);
    }

    // The beginning of a page's answer as it is kept: its first KiB, read as UTF-8 (a
    // character cut at the end, or bytes that are not UTF-8, become U+FFFD).
    static QString excerptOf(QByteArrayView answer);
    static constexpr qsizetype ExcerptBytes = 1024;
};
