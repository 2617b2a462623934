#include "core/indexnow/AddressFile.h"

#include "core/indexnow/IndexNowBatches.h"
#include "core/storage/DatabaseSizeLimit.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AddressFile {

Failure read(const QString &path, IndexNowBatches &batches)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString tooLarge = QStringLiteral("The address list %1 is larger than %2 MiB.")
                                 .arg(shown)
                                 .arg(MaximumDatabaseBytes / (1024 * 1024));
    // Without O_NONBLOCK, opening a pipe would wait for a writer before it could be turned
    // away; what is checked is what was opened, whatever the path names by then.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return QStringLiteral("The address list %1 cannot be read: %2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return QStringLiteral("The address list %1 cannot be read: %2").arg(shown, file.errorString());
    }
    struct stat status {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return QStringLiteral("The address list %1 is not a regular file.").arg(shown);
    if (status.st_size > MaximumDatabaseBytes)
        return tooLarge;

    // A file that grows while it is read still ends at the limit.
    qint64 read = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        read += line.size();
        if (read > MaximumDatabaseBytes)
            return tooLarge;
        const QString address = QString::fromUtf8(line).trimmed();
        if (address.isEmpty())
            continue;
        if (auto problem = batches.add(address))
            return problem;
    }
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The address list %1 cannot be read: %2").arg(shown, file.errorString());
    return std::nullopt;
}

} // namespace AddressFile
