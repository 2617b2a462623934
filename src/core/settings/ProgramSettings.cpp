#include "core/settings/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Qt's INI keys are case-sensitive on Linux, but the program writes "timeout" and reads
// "Timeout" for the same entry; folding every name to lower case keeps them one entry.
QString entryName(const QString &section, const QString &key)
{
    return section.toLower() + QLatin1Char('/') + key.toLower();
}

// A folder, a pipe or a device in place of the file is never handed to the settings reader:
// opening a pipe would wait for a writer for ever. A missing file is an empty store.
bool holdsNoOtherKindOfFile(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString saveFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not save the settings to %1: %2.").arg(QDir::toNativeSeparators(path), reason);
}

QString writeFailureReason(const QString &path)
{
    QFile probe(path);
    if (!probe.open(QIODevice::Append))
        return probe.errorString();
    return QStringLiteral("the file could not be written");
}

} // namespace

QString ProgramSettings::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/velocast3/settings.ini");
}

QString ProgramSettings::Get(const QString &section, const QString &key)
{
    const QString path = filePath();
    if (!holdsNoOtherKindOfFile(path))
        return {};
    QSettings store(path, QSettings::IniFormat);
    return store.value(entryName(section, key)).toString();
}

std::optional<QString> ProgramSettings::Save(const QString &section, const QString &key,
                                             const QString &value)
{
    const QString path = filePath();
    if (!holdsNoOtherKindOfFile(path))
        return saveFailure(path, QStringLiteral("it is not a regular file"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray before = contentsOf(path);
    QSettings store(path, QSettings::IniFormat);
    store.setValue(entryName(section, key), value);
    store.sync();
    // A file with lines that are no settings is written all the same, its junk kept in
    // escaped form, but the store then reports FormatError whether or not the write
    // worked; the file tells which. It is replaced whole or not at all.
    if (store.status() == QSettings::NoError
        || (store.status() == QSettings::FormatError && contentsOf(path) != before))
        return std::nullopt;
    return saveFailure(path, writeFailureReason(path));
}
