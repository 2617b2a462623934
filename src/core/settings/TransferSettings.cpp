/*
 * Moves the time-out and the proxy between the settings store, a value object and the transfer
 * component. A caller reads a fresh object and applies it to the component, or fills one and saves
 * it. The stored time-out text is also looked at raw, both for display and to detect a first run.
 */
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

TransferSettings TransferSettings::read(const DataLocations &locations)
{
    const ProgramSettings store(locations);
    return TransferSettings{timeoutFrom(store.Get(Section, ReadTimeoutKey)), store.Get(Section, ProxyKey)};
}

QString TransferSettings::storedTimeoutText(const DataLocations &locations)
{
    const ProgramSettings store(locations);
    return store.Get(Section, ReadTimeoutKey);
}

// Only a failed conversion falls back: "" and "abc" give 30, while "0" and "-5" are whole numbers
// and pass through unchanged.
int TransferSettings::timeoutFrom(const QString &stored)
{
    bool whole = false;
    const int seconds = stored.toInt(&whole, 10);
    return whole ? seconds : DefaultTimeout;
}

TransferSettings::FirstRun TransferSettings::recordFirstRun(const DataLocations &locations)
{
    const ProgramSettings store(locations);
    // The raw text is tested because timeoutFrom would turn a missing entry into 30 and hide the
    // first run.
    if (!store.Get(Section, ReadTimeoutKey).isEmpty())
        return {};
    // isFirst is true even when the save fails, so the caller has to look at saveError separately.
    return FirstRun{true, store.Save(Section, WrittenTimeoutKey, TimeoutField::storedText(DefaultTimeout))};
}

Failure TransferSettings::save(const DataLocations &locations) const
{
    const ProgramSettings store(locations);
    if (auto error = store.Save(Section, WrittenTimeoutKey, TimeoutField::storedText(timeoutSeconds)))
        return error;
    return store.Save(Section, ProxyKey, proxy);
}

void TransferSettings::applyTo(Inet &inet) const
{
    inet.setRequestTimeout(timeoutSeconds);
    inet.setProxy(proxy);
}
