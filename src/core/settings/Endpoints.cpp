/*
 * Finds each service address in an endpoints file and falls back to the default the build
 * supplies. The public functions share one lookup and differ in the key they ask for and in how
 * they tidy the text that comes back, so defaults are tidied just like configured values.
 */
#include "core/settings/Endpoints.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

QString configured(const DataLocations &locations, const QString &key, const char *builtIn)
{
    const QStringList &files = locations.endpointsFiles;
    // Only a regular file is read: a pipe in its place would wait for a writer for ever.
    const auto file = std::find_if(files.begin(), files.end(),
                                   [](const QString &path) { return QFileInfo(path).isFile(); });
    // Only the first regular file counts: a key it lacks or leaves empty goes to the built-in
    // value, not to a later file.
    if (file != files.end()) {
        QString value = QSettings(*file, QSettings::IniFormat).value(key).toString();
        if (!value.isEmpty())
            return value;
    }
    return QString::fromUtf8(builtIn);
}

} // namespace

namespace Endpoints {

QString VendorWebBase(const DataLocations &locations)
{
    QString base = configured(locations, QStringLiteral("VendorWebBase"), VELOCAST_VENDOR_WEB_BASE);
    // A loop, so that "host//" also becomes "host"; a text of nothing but slashes ends up empty,
    // which stops it.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString SubmissionHost(const DataLocations &locations)
{
    return configured(locations, QStringLiteral("SubmissionHost"), VELOCAST_SUBMISSION_HOST);
}

QString IndexNowEndpoint(const DataLocations &locations)
{
    return configured(locations, QStringLiteral("IndexNowEndpoint"), VELOCAST_INDEXNOW_ENDPOINT);
}

// One space-separated text becomes the list, order kept; doubled spaces add no empty entries, so
// "a  b" gives two.
QStringList UpdateServices(const DataLocations &locations)
{
    return configured(locations, QStringLiteral("UpdateServices"), VELOCAST_UPDATE_SERVICES)
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace Endpoints
