#pragma once

#include "core/base/Failure.h"

#include <QSqlDatabase>

// An IndexNow announcement whose process was killed stays 'running' in the file. Whoever opens
// the history next marks it 'interrupted', with the start of its last request recorded as
// ended_at (its own start when it has none); its unsent addresses stay, so Resume can send them.
// The addresses an ended announcement still keeps (its process died just after the end) go.
namespace InterruptedAnnouncements {

Failure finish(const QSqlDatabase &database);

} // namespace InterruptedAnnouncements
