#pragma once

#include <QJsonValue>
#include <QString>

// The history's stored values as a person reads them in velocast-cli's tables; CSV and JSON keep
// the stored values.
namespace HistoryCells {

// A stored time ("2026-12-17T13:27:38.621Z") as "2026-12-17 14:27" in local time, or with utc
// as "2026-12-17T13:27:38Z"; empty when none was stored.
QString time(const QJsonValue &stored, bool utc);
// How a page ended, in words: "accepted", "refused 404 Not Found", "failed: <the error>".
QString result(const QJsonValue &verdict, const QJsonValue &httpStatus, const QJsonValue &error);

} // namespace HistoryCells
