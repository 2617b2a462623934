#pragma once

#include "core/base/Failure.h"

#include <QSqlDatabase>

// An IndexNow announcement whose process was killed stays 'running' in the file. Whoever opens
// the history next marks it 'interrupted', with the start of its last request recorded as
// ended_at (its own start when it has none); its unsent addresses stay, so Resume can send them.
// An ended announcement whose process died just after the end has its kept addresses go and
// its acceptances join the last acceptances, as that process would have done.
namespace InterruptedAnnouncements {

Failure finish(const QSqlDatabase &database);

} // namespace InterruptedAnnouncements
