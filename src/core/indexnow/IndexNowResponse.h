#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// What the IndexNow service's answer means for the user.
namespace IndexNowResponse {

// 200 and 202: the addresses were taken.
bool isAccepted(int status);

// One sentence for the status. For 429, retryAfter is the answer's Retry-After value,
// either seconds or an HTTP date; now is what a date is compared with.
QString text(int status, const QString &retryAfter = {}, const QDateTime &now = QDateTime::currentDateTimeUtc());

// How long a Retry-After value (seconds or an HTTP date) asks to wait from now; a date
// already past asks for no wait. Nothing when the value is neither.
std::optional<std::chrono::milliseconds> retryDelay(const QString &retryAfter, const QDateTime &now);

} // namespace IndexNowResponse
