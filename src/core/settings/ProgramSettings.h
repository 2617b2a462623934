#pragma once

#include <QString>

#include <optional>

// The per-user store of the program's two settings (time-out and proxy), kept as an INI
// file under the user's configuration folder. Every call reads or writes the file afresh,
// so a value saved by one window takes effect at the next transfer without a restart.
class ProgramSettings
{
public:
    // The empty text when the entry does not exist.
    static QString Get(const QString &section, const QString &key);

    // Returns an error text naming the file and the reason when the store cannot be written.
    [[nodiscard]] static std::optional<QString> Save(const QString &section, const QString &key, const QString &value);

    static QString filePath();
};
