#pragma once

#include "core/base/Failure.h"
#include "core/base/Result.h"
#include "core/storage/DataLocations.h"

#include <QString>
#include <QStringList>

// The update services to ping: update-services.txt in the configuration folder, one address a
// line (blank lines and lines starting with "#" are skipped). Until the user saves a list of
// their own, the list the build or endpoints.conf names.
namespace UpdateServiceList {

QStringList defaults(const DataLocations &locations);
// The saved list, or the defaults when none was saved.
QStringList read(const DataLocations &locations);
// The services in a file of this shape (for --services FILE); the reason when it cannot be read.
Result<QStringList> readFile(const QString &path);
// A list equal to the defaults removes the file instead.
[[nodiscard]] Failure save(const DataLocations &locations, const QStringList &services);

} // namespace UpdateServiceList
