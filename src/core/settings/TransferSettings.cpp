#include "core/settings/TransferSettings.h"

#include "core/net/Inet.h"
#include "core/settings/ProgramSettings.h"
#include "core/settings/TimeoutField.h"

namespace {

const QString Section = QStringLiteral("inet");
// Written as "timeout" and read as "Timeout": the store ignores case, and settings files
// from earlier versions spell it the first way.
const QString WrittenTimeoutKey = QStringLiteral("timeout");
const QString ReadTimeoutKey = QStringLiteral("Timeout");
const QString ProxyKey = QStringLiteral("proxy");

} // namespace

TransferSettings TransferSettings::read()
{
    return TransferSettings{timeoutFrom(ProgramSettings::Get(Section, ReadTimeoutKey)),
                            ProgramSettings::Get(Section, ProxyKey)};
}

QString TransferSettings::storedTimeoutText()
{
    return ProgramSettings::Get(Section, ReadTimeoutKey);
}

int TransferSettings::timeoutFrom(const QString &stored)
{
    bool whole = false;
    const int seconds = stored.toInt(&whole, 10);
    return whole ? seconds : DefaultTimeout;
}

TransferSettings::FirstRun TransferSettings::recordFirstRun()
{
    if (!ProgramSettings::Get(Section, ReadTimeoutKey).isEmpty())
        return {};
    return FirstRun{true, ProgramSettings::Save(Section, WrittenTimeoutKey, TimeoutField::storedText(DefaultTimeout))};
}

std::optional<QString> TransferSettings::save() const
{
    if (auto error = ProgramSettings::Save(Section, WrittenTimeoutKey, TimeoutField::storedText(timeoutSeconds)))
        return error;
    return ProgramSettings::Save(Section, ProxyKey, proxy);
}

void TransferSettings::applyTo(Inet &inet) const
{
    inet.setRequestTimeout(timeoutSeconds);
    inet.setProxy(proxy);
}
