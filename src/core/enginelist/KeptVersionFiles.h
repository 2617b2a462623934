#pragma once

#include "core/base/Result.h"
#include "core/enginelist/DatabaseDiff.h"
#include "core/enginelist/DatabaseVersion.h"
#include "core/enginelist/EngineList.h"
#include "core/storage/DataLocations.h"

#include <QString>

// The kept files of database versions, read without the history: unlike the store, which is
// bound to the thread of its history connection, these may run on any thread.
namespace KeptVersionFiles {

// The list a version holds; the reason, naming the file, when it is missing or damaged.
Result<EngineList> load(const DataLocations &locations, const DatabaseVersion &version);
Result<DatabaseDiff> diff(const DataLocations &locations, const DatabaseVersion &older, const DatabaseVersion &newer);
// "The file of database version N is missing or damaged: PATH."
QString missingOrDamaged(const DatabaseVersion &version, const QString &path);

} // namespace KeptVersionFiles
