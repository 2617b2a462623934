#pragma once

#include <QString>

// An HTTP status as people know it: "404 Not Found". The history keeps the number only, so the
// reason is the standard one for that number (RFC 9110 and the statuses FFA servers commonly
// send), which is what nearly every server sends; an unknown number shows alone.
namespace HttpStatusText {

QString of(int status);

} // namespace HttpStatusText
