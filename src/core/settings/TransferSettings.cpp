#include "core/settings/TransferSettings.h"

#include "core/settings/ProgramSettings.h"
#include "core/submission/Inet.h"

TransferSettings TransferSettings::read()
{
    const QString section = QStringLiteral("inet");
    return TransferSettings{timeoutFrom(ProgramSettings::Get(section, QStringLiteral("Timeout"))),
                            ProgramSettings::Get(section, QStringLiteral("proxy"))};
}

int TransferSettings::timeoutFrom(const QString &stored)
{
    bool whole = false;
    const int seconds = stored.toInt(&whole, 10);
    return whole ? seconds : DefaultTimeout;
}

void TransferSettings::applyTo(Inet &inet) const
{
    inet.setRequestTimeout(timeoutSeconds);
    inet.setProxy(proxy);
}
