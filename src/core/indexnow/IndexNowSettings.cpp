#include "core/indexnow/IndexNowSettings.h"

#include "core/settings/ProgramSettings.h"

namespace {

const QString Section = QStringLiteral("indexnow");
const QString KeyEntry = QStringLiteral("key");
const QString KeyLocationEntry = QStringLiteral("keylocation");
const QString EndpointEntry = QStringLiteral("endpoint");
const QString OnSubmitEntry = QStringLiteral("onsubmit");

} // namespace

IndexNowSettings IndexNowSettings::read()
{
    IndexNowSettings settings;
    settings.key = ProgramSettings::Get(Section, KeyEntry).trimmed();
    settings.keyLocation = ProgramSettings::Get(Section, KeyLocationEntry).trimmed();
    if (const QString endpoint = ProgramSettings::Get(Section, EndpointEntry).trimmed(); !endpoint.isEmpty())
        settings.endpoint = endpoint;
    settings.onSubmit = ProgramSettings::Get(Section, OnSubmitEntry).trimmed() == QLatin1String("1");
    return settings;
}

std::optional<QString> IndexNowSettings::save() const
{
    const std::pair<QString, QString> entries[] = {
        {KeyEntry, key},
        {KeyLocationEntry, keyLocation},
        {EndpointEntry, endpoint == Endpoints::IndexNowEndpoint() ? QString() : endpoint},
        {OnSubmitEntry, onSubmit ? QStringLiteral("1") : QStringLiteral("0")},
    };
    for (const auto &[name, value] : entries) {
        if (auto failure = ProgramSettings::Save(Section, name, value))
            return failure;
    }
    return std::nullopt;
}
