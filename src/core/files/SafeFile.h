#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Every file the program writes goes through here: the data lands in a temporary file
// beside the target, which replaces the target only once everything is written, so a
// failure at any point leaves the former file as it was.
namespace SafeFile {

// The reason when the file could not be written, nothing on success.
[[nodiscard]] std::optional<QString> write(const QString &path, QByteArrayView data);

} // namespace SafeFile
