/*
 * Makes a list file the engine database after printing what it holds. The preview is read first
 * and then handed to the store's import(), so the summary and the import work from the same
 * object. Because the summary is printed before the store is opened, it also appears when the
 * import then fails.
 */
#include "cli/ImportDatabase.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"

#include <QDir>

namespace {

// Enough to see what is wrong with a list without drowning the screen.
constexpr qsizetype ShownEntries = 10;

// The first examples of count entries.
QString listed(const QString &heading, const QStringList &examples, qint64 count)
{
    // The examples may be a shortened list, while count is the full number. With a count of 25,
    // ten lines are followed by "… and 15 more"; that sum holds as long as examples has at least
    // ten entries whenever count is above ten.
    QString text;
    for (const QString &entry : examples.mid(0, ShownEntries))
        text += QStringLiteral("  %1: %2\n").arg(heading, entry);
    // A count of exactly ten gets no closing line, and with no examples and a count of zero the
    // text stays empty, so the heading does not appear at all.
    if (count > ShownEntries)
        text += QStringLiteral("  … and %1 more\n").arg(count - ShownEntries);
    return text;
}

QString previewText(const ImportPreview &preview)
{
    return QStringLiteral("%1: %2 entries, %3 web addresses, %4 other entries, %5 repeated entries\n")
               .arg(QDir::toNativeSeparators(preview.file))
               .arg(preview.entries)
               .arg(preview.webAddresses)
               .arg(preview.otherEntryCount)
               .arg(preview.repeatedEntries)
           + listed(QStringLiteral("not a web address"), preview.otherEntries, preview.otherEntryCount)
           + listed(QStringLiteral("repeated"), preview.duplicates, preview.duplicateCount);
}

} // namespace

ImportDatabase::ImportDatabase()
    : DatabaseCommand(QStringLiteral("database import"), QStringLiteral("Make a list of your own the engine database."))
{
}

QStringList ImportDatabase::details() const
{
    return {QStringLiteral("Shows what FILE holds, then makes its bytes, unchanged, the engine database, kept as an "
                           "\"imported\" version.")};
}

QStringList ImportDatabase::examples() const
{
    return {QStringLiteral("velocast-cli database import my-pages.txt")};
}

int ImportDatabase::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    if (parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("database import needs the FILE to import"));
    // importPreview() is static and needs no store, so a file that cannot be previewed ends the
    // command before the database is opened.
    const auto preview = DatabaseStore::importPreview(parser.positionalArguments().first());
    if (!preview) {
        Console::error(Console::lowerFirst(preview.error()));
        return ExitStatus::Failure;
    }
    Console::out(previewText(preview.value()));
    std::optional<DatabaseStore> store = openStore(locations);
    if (!store)
        return ExitStatus::Failure;
    const auto imported = store->import(preview.value());
    if (!imported) {
        Console::error(Console::lowerFirst(imported.error()));
        return ExitStatus::Failure;
    }
    // Without newVersion the import led back to a version that was already kept, so the message
    // names that version's number instead of announcing a new one.
    const LiveChange &change = imported.value();
    Console::out(QStringLiteral("%1 version %2: %3 pages (%4)\n")
                     .arg(change.newVersion ? QStringLiteral("Engine database imported as")
                                            : QStringLiteral("Already kept; the engine database is again"))
                     .arg(change.version.id)
                     .arg(change.version.pages)
                     .arg(changeText(change.added, change.removed)));
    return ExitStatus::Success;
}
