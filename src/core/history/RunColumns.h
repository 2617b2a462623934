#pragma once

#include "core/history/HistoryTable.h"
#include "core/history/RunRecord.h"

// The runs table: one row per run (see HistorySchema.h for what each column means). Its
// exported columns are those of "velocast-cli history --format csv" and the keys of --format
// json.
namespace RunColumns {

const HistoryTable<RunRecord> &table();

} // namespace RunColumns
