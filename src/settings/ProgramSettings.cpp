#include "settings/ProgramSettings.h"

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
    QSettings store(filePath(), QSettings::IniFormat);
    return store.value(entryName(section, key)).toString();
}

std::optional<QString> ProgramSettings::Save(const QString &section, const QString &key,
                                             const QString &value)
{
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings store(path, QSettings::IniFormat);
    store.setValue(entryName(section, key), value);
    store.sync();
    if (store.status() == QSettings::NoError)
        return std::nullopt;
    return QStringLiteral("Could not save the settings to %1: %2.")
        .arg(QDir::toNativeSeparators(path), writeFailureReason(path));
}
