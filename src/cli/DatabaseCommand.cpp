/*
 * What the "database" sub-commands share: opening the version store and finding the version a
 * person named. Both helpers report a problem on standard error themselves, so a caller only has
 * to return a failure status or the one it was given.
 */
#include "cli/DatabaseCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"

#include <QRegularExpression>

std::optional<DatabaseStore> DatabaseCommand::openStore(const DataLocations &locations)
{
    auto store = DatabaseStore::open(locations);
    if (!store) {
        Console::error(QStringLiteral("the engine database versions cannot be opened: ") + store.error());
        return std::nullopt;
    }
    // Set before the store is handed out, so the notice is in place for whatever the caller does
    // with it.
    store.value().setLockWaitNotice(lockWaitNotice);
    // The Result holds the store, so it is moved out explicitly; a plain return would ask for a
    // copy.
    return std::move(store.value());
}

void DatabaseCommand::lockWaitNotice()
{
    Console::err(QStringLiteral("Waiting for another Velocast to finish changing the engine database…\n"));
}

std::variant<DatabaseVersion, int> DatabaseCommand::versionNamed(DatabaseStore &store, const QString &name)
{
    const auto found = store.named(name);
    if (!found) {
        Console::error(Console::lowerFirst(found.error()));
        return ExitStatus::Failure;
    }
    // Matches a digest beginning that is too short. With a shortest prefix of 4 that is one to
    // three hex digits, at least one of them a letter: "a1" is asked to be longer, while "12" can
    // only be an id and gets the general message below.
    static const QRegularExpression shortHex(
        QStringLiteral("^(?=.*[a-fA-F])[0-9a-fA-F]{1,%1}$").arg(DatabaseStore::ShortestDigestPrefix - 1));
    if (found.value().isEmpty() && shortHex.match(name).hasMatch())
        return usageError(QStringLiteral("%1 is too short to name a database version: give its id, or at least %2 "
                                         "characters of its SHA-256 (see velocast-cli database list)")
                              .arg(name)
                              .arg(DatabaseStore::ShortestDigestPrefix));
    if (found.value().isEmpty())
        return usageError(QStringLiteral("no database version is named %1 (see velocast-cli database list)").arg(name));
    if (found.value().size() > 1) {
        // The ids are listed so that the person can also pick one by its number.
        QStringList ids;
        for (const DatabaseVersion &version : found.value())
            ids.append(QString::number(version.id));
        return usageError(QStringLiteral("%1 names more than one database version (%2); give more of the SHA-256")
                              .arg(name, ids.join(QStringLiteral(", "))));
    }
    return found.value().first();
}

QString DatabaseCommand::changeText(qint64 added, qint64 removed)
{
    return QStringLiteral("+%1, -%2").arg(added).arg(removed);
}
