#include "core/files/SafeFile.h"

#include <QSaveFile>

namespace SafeFile {

std::optional<QString> write(const QString &path, QByteArrayView data)
{
    QSaveFile file(path);
    // Only where the folder refuses the temporary file for want of permission.
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a write that fails says why at once instead of at a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // A short write is no failure yet; the next write tells whether the disk is full.
    for (qsizetype done = 0; done < data.size();) {
        const qint64 written = file.write(data.data() + done, data.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        done += written;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace SafeFile
