#include "core/enginelist/DatabaseWriteLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr std::chrono::milliseconds RetryEvery{100};

std::unique_ptr<QLockFile> lockFileOf(const DataLocations &locations)
{
    // The first download may come before the data folder exists.
    QDir().mkpath(QFileInfo(locations.lockFile()).path());
    return std::make_unique<QLockFile>(locations.lockFile());
}

QString busy(const DataLocations &locations, QLockFile &file)
{
    qint64 pid = 0;
    QString hostName;
    QString application;
    const QString holder =
        file.getLockInfo(&pid, &hostName, &application)
            ? QStringLiteral(" (process %1 holds %2)").arg(pid).arg(QDir::toNativeSeparators(locations.lockFile()))
            : QString();
    return QStringLiteral("Another Velocast is changing the engine database%1; try again when it is done.").arg(holder);
}

} // namespace

DatabaseWriteLock::DatabaseWriteLock(std::unique_ptr<QLockFile> file)
    : m_file(std::move(file))
{
}

Result<DatabaseWriteLock> DatabaseWriteLock::take(const DataLocations &locations, const WaitNotice &notice)
{
    using Result = Result<DatabaseWriteLock>;
    std::unique_ptr<QLockFile> file = lockFileOf(locations);
    if (!file->tryLock(0) && file->error() == QLockFile::LockFailedError) {
        if (notice)
            notice();
        // QLockFile sleeps between its tries, so the wait costs no processor time; in steps
        // of a tenth of a second, the end of the other change is seen soon after it comes.
        const QDeadlineTimer deadline(Wait);
        bool locked = false;
        while (!locked && file->error() == QLockFile::LockFailedError && !deadline.hasExpired())
            locked = file->tryLock(RetryEvery);
    }
    switch (file->error()) {
    case QLockFile::NoError: return DatabaseWriteLock(std::move(file));
    case QLockFile::LockFailedError: return Result::failure(busy(locations, *file));
    default:
        return Result::failure(QStringLiteral("Cannot lock the engine database: %1 cannot be created.")
                                   .arg(QDir::toNativeSeparators(locations.lockFile())));
    }
}

std::optional<DatabaseWriteLock> DatabaseWriteLock::tryTake(const DataLocations &locations)
{
    std::unique_ptr<QLockFile> file = lockFileOf(locations);
    if (!file->tryLock(0))
        return std::nullopt;
    return DatabaseWriteLock(std::move(file));
}
