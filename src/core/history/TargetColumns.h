#pragma once

#include "core/history/HistoryTable.h"
#include "core/history/TargetRecord.h"

// The targets table: one row per page a run tried (see HistorySchema.h for what each column
// means). Its exported columns are the CSV header of the History window's "Export CSV…" and of
// "velocast-cli history RUN --format csv", and the keys of --format json.
namespace TargetColumns {

const HistoryTable<TargetRecord> &table();

} // namespace TargetColumns
