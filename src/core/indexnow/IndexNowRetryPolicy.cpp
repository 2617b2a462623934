/*
 * Turns an attempt number and its answer into a wait, or into nothing when the request is finished
 * with; the wait is worked out in real time first and scaled last.
 */
#include "core/indexnow/IndexNowRetryPolicy.h"

#include "core/indexnow/IndexNowResponse.h"

IndexNowRetryPolicy::IndexNowRetryPolicy(std::chrono::milliseconds second)
    : m_second(second)
{
}

std::optional<std::chrono::milliseconds> IndexNowRetryPolicy::waitBefore(int attempt, int status,
                                                                         const QString &retryAfter,
                                                                         const QDateTime &now) const
{
    // Attempt 4 can still earn a wait of 64 seconds; attempt 5 earns none. Attempts must start at
    // 1, or the shift below would be negative.
    if (attempt >= MaximumAttempts)
        return std::nullopt;
    // 1, 4, 16 ... seconds: each wait gives a struggling service four times the room.
    const std::chrono::milliseconds backOff = std::chrono::seconds(qint64(1) << (2 * (attempt - 1)));
    if (status == 429) {
        // A 429 without a readable Retry-After is treated as an outage.
        return scaled(IndexNowResponse::retryDelay(retryAfter, now).value_or(backOff));
    }
    if (status == 0 || status >= 500)
        return scaled(backOff);
    return std::nullopt;
}

std::chrono::milliseconds IndexNowRetryPolicy::scaled(std::chrono::milliseconds wait) const
{
    // Multiplying comes first: with a second of 10 ms, 16000 * 10 / 1000 gives 160, while 10 /
    // 1000 would round to 0.
    return std::chrono::milliseconds(wait.count() * m_second.count() / 1000);
}
