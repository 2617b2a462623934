#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// When a request the IndexNow service did not take is worth sending again, and after how
// long. A 429 waits as long as its Retry-After asks; an answer of 500 or more and a request
// that got no answer wait 1, 4, 16, 64 seconds in turn; the refusals of a request that would
// be refused again (400, 403, 422) and every other status are final. No request is sent more
// than MaximumAttempts times.
class IndexNowRetryPolicy
{
public:
    static constexpr int MaximumAttempts = 5;

    // second is what one second of waiting lasts: tests make it short, so that a back-off of
    // 16 seconds or a Retry-After of 120 passes in moments while keeping its proportions.
    explicit IndexNowRetryPolicy(std::chrono::milliseconds second = std::chrono::seconds(1));

    // The wait before sending again a request whose attempt (counted from 1) got this status
    // (0: no answer) and Retry-After; nothing when it is not to be sent again.
    std::optional<std::chrono::milliseconds> waitBefore(int attempt, int status, const QString &retryAfter,
                                                        const QDateTime &now) const;

private:
    std::chrono::milliseconds scaled(std::chrono::milliseconds wait) const;

    std::chrono::milliseconds m_second;
};
