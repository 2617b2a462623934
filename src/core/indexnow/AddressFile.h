#pragma once

#include <QString>

#include "core/base/Failure.h"

class IndexNowBatches;

// The address list of "indexnow submit --from-file" and the IndexNow window's file: one address a line, as people and
// other programs write such lists; blank lines are skipped, and a line may end in CR LF or carry spaces around the
// address.
namespace AddressFile {

// Reads the file into the batches, each line as it comes, so the list costs little more than
// its text. Only a regular file of at most the engine database's size is read: a device such
// as /dev/zero never ends, and a pipe could wait for a writer for ever. The reason as a
// sentence when the file, or an address in it, cannot be used.
Failure read(const QString &path, IndexNowBatches &batches);

} // namespace AddressFile
