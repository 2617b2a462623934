#pragma once

#include "core/enginelist/EngineList.h"

#include <QtGlobal>

// What a list of entries holds, counted as a run would read it.
struct DatabaseCounts {
    qint64 pages = 0;
    // Entries a run can post to: those beginning with http:// or https://.
    qint64 webAddresses = 0;
};

namespace DatabaseContent {

DatabaseCounts countsOf(const EngineList &list);

} // namespace DatabaseContent
