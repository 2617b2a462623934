/*
 * Moves the IndexNow settings between the struct and the program's settings store. Reading starts
 * from defaults and replaces them with usable stored values; saving reverses this, storing an
 * empty endpoint for the default one.
 */
#include "core/indexnow/IndexNowSettings.h"

#include "core/settings/ProgramSettings.h"

namespace {

const QString Section = QStringLiteral("indexnow");
const QString KeyEntry = QStringLiteral("key");
const QString KeyLocationEntry = QStringLiteral("keylocation");
const QString EndpointEntry = QStringLiteral("endpoint");
const QString OnSubmitEntry = QStringLiteral("onsubmit");
const QString MaxWaitEntry = QStringLiteral("maxwait");
const QString RetrySecondEntry = QStringLiteral("retrysecondms");

// A positive whole number, or nothing.
std::optional<qint64> positive(const QString &text)
{
    // Empty text, other characters and numbers too large for 64 bits leave ok false, so they count
    // as nothing, as do zero and negatives.
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok && number > 0 ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

IndexNowSettings IndexNowSettings::read(const DataLocations &locations)
{
    const ProgramSettings store(locations);
    IndexNowSettings settings;
    settings.endpoint = Endpoints::IndexNowEndpoint(locations);
    settings.key = store.Get(Section, KeyEntry).trimmed();
    settings.keyLocation = store.Get(Section, KeyLocationEntry).trimmed();
    // The default set above stays when the entry is blank, which is how save() stores it.
    if (const QString endpoint = store.Get(Section, EndpointEntry).trimmed(); !endpoint.isEmpty())
        settings.endpoint = endpoint;
    settings.onSubmit = store.Get(Section, OnSubmitEntry).trimmed() == QLatin1String("1");
    // An unusable value leaves the struct's own default in place.
    if (const auto seconds = positive(store.Get(Section, MaxWaitEntry)))
        settings.maxWait = std::chrono::seconds(*seconds);
    if (const auto milliseconds = positive(store.Get(Section, RetrySecondEntry)))
        settings.retrySecond = std::chrono::milliseconds(*milliseconds);
    return settings;
}

QStringList IndexNowSettings::endpoints() const
{
    // An endpoint of spaces alone gives an empty list, and repeated spaces add no empty entries.
    return endpoint.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Failure IndexNowSettings::save(const DataLocations &locations) const
{
    const ProgramSettings store(locations);
    // The retry second is left out, so saving does not touch that entry. The wait is written even
    // when it equals the default.
    const std::pair<QString, QString> entries[] = {
        {KeyEntry, key},
        {KeyLocationEntry, keyLocation},
        {EndpointEntry, endpoint == Endpoints::IndexNowEndpoint(locations) ? QString() : endpoint},
        {OnSubmitEntry, onSubmit ? QStringLiteral("1") : QStringLiteral("0")},
        {MaxWaitEntry, QString::number(maxWait.count())},
    };
    for (const auto &[name, value] : entries) {
        // The first failure ends the loop; entries before it have already been passed to the
        // store.
        if (auto failure = store.Save(Section, name, value))
            return failure;
    }
    return std::nullopt;
}
