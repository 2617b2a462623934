#pragma once

#include "core/base/Result.h"
#include "core/storage/DataLocations.h"

#include <QLockFile>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one writer of lot.vl: import, use, prune and download, in the window and on the command
// line, each hold this lock from the check of what lot.vl holds until lot.vl is replaced, so
// that two processes never interleave their writes and records. A lock left by a process that
// died is taken over at once.
class DatabaseWriteLock
{
public:
    // Long enough for another process to finish a change of a large database, short enough
    // that a command does not seem to hang.
    static constexpr std::chrono::milliseconds Wait{5000};

    // Said once when the lock is held elsewhere, before the wait begins.
    using WaitNotice = std::function<void()>;

    // Waits, asleep, up to Wait for the lock; the reason when another process holds it longer
    // or the lock file cannot be made.
    static Result<DatabaseWriteLock> take(const DataLocations &locations, const WaitNotice &notice = WaitNotice());
    // The lock if no one holds it, without waiting; nothing otherwise.
    static std::optional<DatabaseWriteLock> tryTake(const DataLocations &locations);

private:
    explicit DatabaseWriteLock(std::unique_ptr<QLockFile> file);

    std::unique_ptr<QLockFile> m_file;
};
