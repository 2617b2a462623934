#pragma once

#include <QDateTime>
#include <QString>

// Times in the run history are ISO 8601 text in UTC with milliseconds
// ("2026-05-01T09:30:12.345Z"): readable in sqlite3, and text order is time order.
namespace HistoryTime {

QString text(const QDateTime &time);
// An invalid QDateTime for the empty text.
QDateTime fromText(const QString &text);
QString now();

} // namespace HistoryTime
