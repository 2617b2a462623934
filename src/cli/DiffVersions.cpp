/*
 * Prints the addresses that differ between two kept versions, marked + or -. It first settles
 * which two versions are meant, then loads both lists, and only then writes, so an error in naming
 * or loading leaves no partial output. The newer side comes first because the default for the
 * older one depends on its id.
 */
#include "cli/DiffVersions.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"

#include <algorithm>

namespace {

// Counted in QString characters, not in the bytes written; a piece can be longer by part of its
// last line.
constexpr qsizetype OutputPiece = 64 * 1024;

} // namespace

DiffVersions::DiffVersions()
    : DatabaseCommand(QStringLiteral("database diff"),
                      QStringLiteral("Show what one version adds and removes against another."))
{
}

QStringList DiffVersions::details() const
{
    return {QStringLiteral(
        "Prints the addresses B adds (+) and removes (-) against A. B is the live version unless given; A, unless "
        "given, the version before it. A version is named by its number or by at least 4 characters of its SHA-256.")};
}

QStringList DiffVersions::examples() const
{
    return {QStringLiteral("velocast-cli database diff"), QStringLiteral("velocast-cli database diff 3 5")};
}

int DiffVersions::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const QStringList names = parser.positionalArguments();
    std::optional<DatabaseStore> store = openStore(locations);
    if (!store)
        return ExitStatus::Failure;

    std::optional<DatabaseVersion> newer;
    // A single name is A, the older side: "diff 3" compares 3 with the live version, "diff 3 5"
    // compares 3 with 5.
    if (names.size() == 2) {
        const auto named = versionNamed(*store, names[1]);
        if (const int *status = std::get_if<int>(&named))
            return *status;
        newer = std::get<DatabaseVersion>(named);
    } else {
        const auto live = store->liveVersion();
        if (!live) {
            Console::error(Console::lowerFirst(live.error()));
            return ExitStatus::Failure;
        }
        // The lookup itself went through, but no version is live.
        if (!live.value()) {
            Console::error(QStringLiteral("there is no engine database to compare"));
            return ExitStatus::Failure;
        }
        newer = live.value();
    }

    std::optional<DatabaseVersion> older;
    if (!names.isEmpty()) {
        const auto named = versionNamed(*store, names[0]);
        if (const int *status = std::get_if<int>(&named))
            return *status;
        older = std::get<DatabaseVersion>(named);
    } else {
        const auto versions = store->versions();
        if (!versions) {
            Console::error(Console::lowerFirst(versions.error()));
            return ExitStatus::Failure;
        }
        // Newest first: the first one below the live version's id is the one before it.
        const auto before = std::find_if(versions.value().begin(), versions.value().end(),
                                         [&](const DatabaseVersion &version) { return version.id < newer->id; });
        // Ids may have gaps: with 9, 7 and 4 kept and 7 live, 4 is taken. When 4 is live, nothing
        // is left below it.
        if (before == versions.value().end()) {
            Console::error(
                QStringLiteral("version %1 is the oldest kept; there is none before it to compare").arg(newer->id));
            return ExitStatus::Failure;
        }
        older = *before;
    }

    auto from = store->load(*older);
    // A failure to load the older list is carried over into the newer one's result, so the single
    // check below covers both, and from.value() is read only after both have loaded.
    auto to = from ? store->load(*newer) : Result<EngineList>::failure(from.error());
    if (!to) {
        Console::error(Console::lowerFirst(to.error()));
        return ExitStatus::Failure;
    }
    // Written as it is found, a piece at a time: two lists of a million entries that have
    // nothing in common would otherwise be held a second time as text.
    QString text;
    // The sign and the address make one line, and a piece is written only after a whole line, so
    // no address is split between two writes.
    const auto print = [&text](QChar sign, const QString &address) {
        text += sign + QLatin1Char(' ') + address + QLatin1Char('\n');
        if (text.size() >= OutputPiece) {
            Console::out(text);
            text.clear();
        }
    };
    // The order of the lists and of the callbacks belongs together: the first callback gets what
    // only the older list has, the second what only the newer one has. Swapping one without the
    // other would turn the signs round.
    DatabaseDiff::forEachChange(
        from.value(), to.value(), [&print](const QString &address) { print(QLatin1Char('-'), address); },
        [&print](const QString &address) { print(QLatin1Char('+'), address); });
    // Writes the rest that did not fill a piece. The status is success whether or not the versions
    // differ.
    Console::out(text);
    return ExitStatus::Success;
}
