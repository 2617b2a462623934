#include "core/settings/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

// Qt's INI keys are case-sensitive on Linux, but the program writes "timeout" and reads
// "Timeout" for the same entry; folding every name to lower case keeps them one entry.
QString entryName(const QString &section, const QString &key)
{
    return section.toLower() + QLatin1Char('/') + key.toLower();
}

// A file edited by hand may spell a name in any case ("[Inet]", "Timeout=45") and still
// means the program's entry. Where the program's own lower-case spelling is there too, it
// wins: it holds what the program saved last.
std::optional<QString> storedName(const QSettings &store, const QString &section, const QString &key)
{
    const QString wanted = entryName(section, key);
    if (store.contains(wanted))
        return wanted;
    const QStringList names = store.allKeys();
    const auto found = std::find_if(names.begin(), names.end(), [&wanted](const QString &name) {
        return name.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    return found == names.end() ? std::nullopt : std::optional(*found);
}

// The value of the stored name as it stands in the file, blanks around it left out.
std::optional<QString> lineValue(const QByteArray &contents, const QString &name)
{
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QString section = name.left(slash);
    const QString key = name.mid(slash + 1);
    std::optional<QString> value;
    QString currentSection;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            currentSection = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && currentSection == section && line.left(equals).trimmed() == key)
            value = line.mid(equals + 1).trimmed();
    }
    return value;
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

ProgramSettings::ProgramSettings(const DataLocations &locations)
    : m_filePath(locations.settingsFile)
{
}

QString ProgramSettings::Get(const QString &section, const QString &key) const
{
    const QString &path = m_filePath;
    if (!holdsNoOtherKindOfFile(path))
        return {};
    QSettings store(path, QSettings::IniFormat);
    const std::optional<QString> name = storedName(store, section, key);
    if (!name)
        return {};
    const QVariant value = store.value(*name);
    // Qt's INI reader splits a value with an unquoted comma ("proxy=a,b", written by hand)
    // into a list; the user meant the text as it stands. The program itself writes such a
    // value in quotes, which reads back as one text.
    if (value.typeId() == QMetaType::QStringList)
        return lineValue(contentsOf(path), *name).value_or(value.toStringList().join(QLatin1Char(',')));
    return value.toString();
}

Failure ProgramSettings::Save(const QString &section, const QString &key, const QString &value) const
{
    const QString &path = m_filePath;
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
