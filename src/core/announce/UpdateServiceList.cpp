#include "core/announce/UpdateServiceList.h"

#include "core/settings/Endpoints.h"
#include "core/storage/SafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A list file is a few lines; anything larger is not one.
constexpr qint64 MaximumFileBytes = 1024 * 1024;

QStringList servicesIn(const QByteArray &text)
{
    QStringList services;
    for (const QByteArray &line : text.split('\n')) {
        const QString service = QString::fromUtf8(line).trimmed();
        if (!service.isEmpty() && !service.startsWith(QLatin1Char('#')) && !services.contains(service))
            services.append(service);
    }
    return services;
}

} // namespace

namespace UpdateServiceList {

QStringList defaults(const DataLocations &locations)
{
    return Endpoints::UpdateServices(locations);
}

QStringList read(const DataLocations &locations)
{
    if (locations.updateServicesFile.isEmpty() || !QFileInfo(locations.updateServicesFile).isFile())
        return defaults(locations);
    const auto saved = readFile(locations.updateServicesFile);
    return saved ? saved.value() : defaults(locations);
}

Result<QStringList> readFile(const QString &path)
{
    QFile file(path);
    // Only a regular file: a pipe in its place would wait for a writer for ever.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return Result<QStringList>::failure(QStringLiteral("Cannot read %1.").arg(path));
    if (file.size() > MaximumFileBytes)
        return Result<QStringList>::failure(QStringLiteral("%1 is too large for a list of services.").arg(path));
    return servicesIn(file.readAll());
}

Failure save(const DataLocations &locations, const QStringList &services)
{
    // The defaults are not written down: they follow the build and endpoints.conf, as a list
    // never saved does.
    if (services == defaults(locations)) {
        QFile saved(locations.updateServicesFile);
        if (saved.exists() && !saved.remove())
            return QStringLiteral("Cannot remove %1: %2").arg(locations.updateServicesFile, saved.errorString());
        return std::nullopt;
    }
    QByteArray text;
    for (const QString &service : services)
        text += service.trimmed().toUtf8() + '\n';
    return SafeFile::write(locations.updateServicesFile, text);
}

} // namespace UpdateServiceList
