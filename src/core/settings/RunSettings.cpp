/*
 * Moves the run options between their typed form and the text entries of the settings store.
 * Reading fetches each text, puts it through the matching converter and collects a note for a text
 * that fails, so a bad entry never stops the read. Saving writes the numbers back as plain text in
 * a form the converters accept again.
 */
#include "core/settings/RunSettings.h"

#include "core/settings/ProgramSettings.h"

namespace {

const QString Section = QStringLiteral("run");
const QString ConnectionsKey = QStringLiteral("connections");
const QString RepostKey = QStringLiteral("repost_after_hours");

// Blanks around the number are dropped, so " 8 " gives 8. Text such as "4.5", "0x10" or a number
// too large for an int leaves whole false and gives nothing, as does a value outside the inclusive
// bounds.
std::optional<int> wholeNumberIn(const QString &text, int minimum, int maximum)
{
    bool whole = false;
    const int value = text.trimmed().toInt(&whole, 10);
    if (!whole || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> RunSettings::connectionsFrom(const QString &text)
{
    return wholeNumberIn(text, MinimumConnections, MaximumConnections);
}

// The outer optional says whether the text is usable, the inner one whether an interval is set: ""
// gives a usable unset value, "24" gives 24, and "0" gives nothing at all.
std::optional<std::optional<int>> RunSettings::repostHoursFrom(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::optional<int>();
    if (const auto hours = wholeNumberIn(text, 1, MaximumRepostHours))
        return std::optional<int>(*hours);
    return std::nullopt;
}

RunSettings::Read RunSettings::read(const DataLocations &locations)
{
    const ProgramSettings store(locations);
    Read read;
    const QString connections = store.Get(Section, ConnectionsKey);
    // A missing entry reads as empty text, which connectionsFrom would reject; skipping it keeps
    // the default without a note.
    if (!connections.isEmpty()) {
        if (const auto value = connectionsFrom(connections))
            read.settings.connections = *value;
        else
            read.notes.append(QStringLiteral("The setting [run] connections=%1 is not a whole number from %2 to %3; "
                                             "pages are posted to one at a time.")
                                  .arg(connections)
                                  .arg(MinimumConnections)
                                  .arg(MaximumConnections));
    }
    const QString repost = store.Get(Section, RepostKey);
    // This tests the outer optional, so an empty entry lands here as unset and adds no note.
    if (const auto hours = repostHoursFrom(repost))
        read.settings.repostAfterHours = *hours;
    else
        read.notes.append(QStringLiteral("The setting [run] repost_after_hours=%1 is not a whole number of hours "
                                         "from 1 to %2; no page is skipped.")
                              .arg(repost)
                              .arg(MaximumRepostHours));
    return read;
}

Failure RunSettings::save(const DataLocations &locations) const
{
    const ProgramSettings store(locations);
    // A failure here returns before the repost entry is touched.
    if (auto error = store.Save(Section, ConnectionsKey, QString::number(connections)))
        return error;
    return store.Save(Section, RepostKey, repostAfterHours ? QString::number(*repostAfterHours) : QString());
}
