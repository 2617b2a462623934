#pragma once

#include "core/history/AnnouncementRecords.h"
#include "core/history/HistoryTable.h"

// The announcement ledger's tables (IndexNow, update-service pings and WebSub publishes) (see HistorySchema.h for what
// each column means).
namespace AnnouncementColumns {

const HistoryTable<AnnouncementRecord> &announcements();
const HistoryTable<AnnouncementAttempt> &requests();
const HistoryTable<AnnouncedAddress> &addresses();

} // namespace AnnouncementColumns
