#pragma once

#include "core/base/Failure.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

// Every file the program writes goes through here: the data lands in a temporary file
// beside the target, which replaces the target only once everything is written, so a
// failure at any point leaves the former file as it was.
//
// One exception: in a folder where no new file may be created, a file that may itself be
// written is written in place. Refusing there would make a .vlf the user can edit
// impossible to save; in place, a failure halfway can leave it cut short.
namespace SafeFile {

// The reason when the file could not be written, nothing on success.
[[nodiscard]] Failure write(const QString &path, QByteArrayView data);

// Makes the file's content a piece at a time, for files too large to hold in memory at once
// (a run's targets as CSV). writer gets the temporary file and returns the reason when it
// cannot go on; the target is then left as it was.
using Writer = std::function<Failure(QIODevice &file)>;
[[nodiscard]] Failure write(const QString &path, const Writer &writer);

// Writes all of data to file, for a Writer; the reason when the disk refuses.
[[nodiscard]] Failure writeAll(QIODevice &file, QByteArrayView data);

} // namespace SafeFile
