/*
 * Translates the run enums to the words kept in the history and back. Each enum has one table of
 * value and word pairs, and both directions search that same table, so a word that is written can
 * be read again. The public functions only choose the table; textOf and valueOf do the search.
 */
#include "core/history/RunVocabulary.h"

#include <array>
#include <utility>

namespace RunVocabulary {

namespace {

constexpr std::array outcomes{
    std::pair{RunOutcome::Running, "running"},
    std::pair{RunOutcome::Completed, "completed"},
    std::pair{RunOutcome::Stopped, "stopped"},
    std::pair{RunOutcome::Interrupted, "interrupted"},
};
constexpr std::array frontEnds{
    std::pair{FrontEnd::Window, "window"},
    std::pair{FrontEnd::CommandLine, "command line"},
};
constexpr std::array kinds{
    std::pair{RunKind::All, "all"},
    std::pair{RunKind::NotAccepted, "not accepted"},
    std::pair{RunKind::Resume, "resume"},
};

// The first matching entry wins. An enum value added without a table entry still compiles and
// comes out as a null string.
template<typename Enum, std::size_t N>
QString textOf(const std::array<std::pair<Enum, const char *>, N> &table, Enum value)
{
    for (const auto &[entry, word] : table) {
        if (entry == value)
            return QString::fromLatin1(word);
    }
    return {};
}

// The match is exact, case included: "command line" gives FrontEnd::CommandLine, while "Command
// Line" gives nothing, so callers must handle an empty result.
template<typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, const char *>, N> &table, const QString &text)
{
    for (const auto &[entry, word] : table) {
        if (text == QLatin1String(word))
            return entry;
    }
    return std::nullopt;
}

} // namespace

QString text(RunOutcome outcome)
{
    return textOf(outcomes, outcome);
}

QString text(FrontEnd frontEnd)
{
    return textOf(frontEnds, frontEnd);
}

QString text(RunKind kind)
{
    return textOf(kinds, kind);
}

std::optional<RunOutcome> outcomeFromText(const QString &text)
{
    return valueOf(outcomes, text);
}

std::optional<FrontEnd> frontEndFromText(const QString &text)
{
    return valueOf(frontEnds, text);
}

std::optional<RunKind> kindFromText(const QString &text)
{
    return valueOf(kinds, text);
}

} // namespace RunVocabulary
