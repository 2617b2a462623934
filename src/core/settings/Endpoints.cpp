#include "core/settings/Endpoints.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString configured(const QString &key, const char *builtIn)
{
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("velocast3/endpoints.conf"));
    // Only a regular file is read: a pipe in its place would wait for a writer for ever.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        QString value = QSettings(file, QSettings::IniFormat).value(key).toString();
        if (!value.isEmpty())
            return value;
    }
    return QString::fromUtf8(builtIn);
}

} // namespace

namespace Endpoints {

QString VendorWebBase()
{
    QString base = configured(QStringLiteral("VendorWebBase"), VELOCAST_VENDOR_WEB_BASE);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString SubmissionHost()
{
    return configured(QStringLiteral("SubmissionHost"), VELOCAST_SUBMISSION_HOST);
}

QString IndexNowEndpoint()
{
    return configured(QStringLiteral("IndexNowEndpoint"), VELOCAST_INDEXNOW_ENDPOINT);
}

} // namespace Endpoints
