#include "core/storage/SafeFile.h"

#include <QSaveFile>

namespace SafeFile {

Failure write(const QString &path, QByteArrayView data)
{
    return write(path, [data](QIODevice &file) { return writeAll(file, data); });
}

Failure write(const QString &path, const Writer &writer)
{
    QSaveFile file(path);
    // Only where the folder refuses the temporary file for want of permission.
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a write that fails says why at once instead of at a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (auto refused = writer(file)) {
        file.cancelWriting();
        return refused;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

Failure writeAll(QIODevice &file, QByteArrayView data)
{
    // A short write is no failure yet; the next write tells whether the disk is full.
    for (qsizetype done = 0; done < data.size();) {
        const qint64 written = file.write(data.data() + done, data.size() - done);
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    return std::nullopt;
}

} // namespace SafeFile
