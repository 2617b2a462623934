/*
 * Turns a version's source into its stored text and back, both directions searching one table so
 * that they cannot disagree.
 */
#include "core/enginelist/DatabaseVersion.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<VersionSource, const char *>, 5> SourceTexts{{
    {VersionSource::Download, "download"},
    {VersionSource::Found, "found"},
    {VersionSource::Restored, "restored"},
    {VersionSource::Pruned, "pruned"},
    {VersionSource::Imported, "imported"},
}};

} // namespace

namespace VersionSources {

QString text(VersionSource source)
{
    for (const auto &[known, name] : SourceTexts) {
        if (known == source)
            return QString::fromLatin1(name);
    }
    // Reached only by a value without a row in SourceTexts; a new enumerator needs one, or its
    // text is null.
    return {};
}

std::optional<VersionSource> fromText(const QString &text)
{
    for (const auto &[known, name] : SourceTexts) {
        if (text == QLatin1String(name))
            return known;
    }
    return std::nullopt;
}

} // namespace VersionSources
