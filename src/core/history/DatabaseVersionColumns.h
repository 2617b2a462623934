#pragma once

#include "core/enginelist/DatabaseVersion.h"
#include "core/history/HistoryTable.h"

// The database_versions table: one row per kept engine database (see HistorySchema.h for what
// each column means).
namespace DatabaseVersionColumns {

const HistoryTable<DatabaseVersion> &table();

} // namespace DatabaseVersionColumns
