#pragma once

#include <QString>
#include <QtGlobal>

// Tells whether the process that began a run still lives. A process id alone is not enough:
// after a crash the id may belong to another program by the next start, so a run also keeps
// when its process started (boot id and start time from /proc), which no other process shares.
namespace ProcessIdentity {

qint64 currentId();
// "<boot id>:<start time in clock ticks>"; empty when no such process lives.
QString startOf(qint64 processId);
// A zombie counts as gone: it will never write again.
bool isAlive(qint64 processId, const QString &start);

} // namespace ProcessIdentity
