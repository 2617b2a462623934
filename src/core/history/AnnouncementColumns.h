#pragma once

#include "core/history/AnnouncementRecords.h"
#include "core/history/HistoryTable.h"

// The IndexNow ledger's tables (see HistorySchema.h for what each column means).
namespace AnnouncementColumns {

const HistoryTable<AnnouncementRecord> &announcements();
const HistoryTable<AnnouncementAttempt> &requests();
const HistoryTable<AnnouncedAddress> &addresses();

} // namespace AnnouncementColumns
