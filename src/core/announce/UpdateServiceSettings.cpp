/*
 * Carries the ping and publish settings between the struct and one section of the program's
 * settings store. read and save share the entry names below, so changing one here loses sight of
 * values already saved under the old name. Texts are trimmed in both directions.
 */
#include "core/announce/UpdateServiceSettings.h"

#include "core/settings/ProgramSettings.h"

#include <utility>

namespace {

const QString Section = QStringLiteral("updateservices");
const QString NameEntry = QStringLiteral("name");
const QString FeedEntry = QStringLiteral("feed");
const QString PingEntry = QStringLiteral("pingonsubmit");
const QString PublishEntry = QStringLiteral("publishonsubmit");

// Must write "1" for on, the one value read accepts.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

UpdateServiceSettings UpdateServiceSettings::read(const DataLocations &locations)
{
    const ProgramSettings store(locations);
    UpdateServiceSettings settings;
    settings.siteName = store.Get(Section, NameEntry).trimmed();
    settings.feed = store.Get(Section, FeedEntry).trimmed();
    // A missing or different entry, "true" included, leaves the tick off.
    settings.pingOnSubmit = store.Get(Section, PingEntry).trimmed() == QLatin1String("1");
    settings.publishOnSubmit = store.Get(Section, PublishEntry).trimmed() == QLatin1String("1");
    return settings;
}

Failure UpdateServiceSettings::save(const DataLocations &locations) const
{
    const ProgramSettings store(locations);
    const std::pair<QString, QString> entries[] = {
        {NameEntry, siteName.trimmed()},
        {FeedEntry, feed.trimmed()},
        {PingEntry, flag(pingOnSubmit)},
        {PublishEntry, flag(publishOnSubmit)},
    };
    for (const auto &[name, value] : entries) {
        // Entries are saved one by one and the first failure ends the loop, so those before it are
        // already stored.
        if (auto failure = store.Save(Section, name, value))
            return failure;
    }
    return std::nullopt;
}
