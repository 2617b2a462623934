#pragma once

#include "core/base/Failure.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// A run whose process was killed or lost its power stays 'running' in the file. Whoever opens
// the history next (window or command line) marks such runs 'interrupted', with the start of
// their last target row written as ended_at (a run tries its pages in order, so that is the
// highest position), and keeps every row that reached the file.
namespace InterruptedRuns {

// The reason when the runs could not be checked or marked.
Failure finish(const QSqlDatabase &database);

} // namespace InterruptedRuns
