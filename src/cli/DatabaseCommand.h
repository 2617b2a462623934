#pragma once

#include "cli/Command.h"
#include "core/versions/DatabaseStore.h"

#include <optional>
#include <variant>

// A sub-command of "database": what they share is the store and naming its versions.
class DatabaseCommand : public Command
{
public:
    // Said on standard error when a change of lot.vl waits for another process's.
    static void lockWaitNotice();

protected:
    using Command::Command;

    // The versions of the user's engine database; nothing when the history cannot be opened,
    // which is then said on standard error.
    static std::optional<DatabaseStore> openStore(const DataLocations &locations);
    // The version a person named by id or by the beginning of its SHA-256; an exit status
    // when there is none or more than one (a usage error) or the history failed.
    static std::variant<DatabaseVersion, int> versionNamed(DatabaseStore &store, const QString &name);
    // "+A, -R".
    static QString changeText(qint64 added, qint64 removed);
};
