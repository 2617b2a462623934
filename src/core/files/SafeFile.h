#pragma once

#include <QByteArrayView>
#include <QString>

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
[[nodiscard]] std::optional<QString> write(const QString &path, QByteArrayView data);

} // namespace SafeFile
