#pragma once

#include "core/base/Failure.h"
#include "core/storage/DataLocations.h"

#include <QString>

// The per-user store of the program's settings (time-out, proxy, IndexNow), kept as an INI
// file, settings.ini. Every call reads or writes the file afresh, so a value saved by one
// window takes effect at the next transfer without a restart.
class ProgramSettings
{
public:
    explicit ProgramSettings(const DataLocations &locations);

    // The empty text when the entry does not exist.
    QString Get(const QString &section, const QString &key) const;

    // Returns an error text naming the file and the reason when the store cannot be written.
    [[nodiscard]] Failure Save(const QString &section, const QString &key, const QString &value) const;

    const QString &filePath() const { return m_filePath; }

private:
    QString m_filePath;
};
