#include "cli/Console.h"

#include <cerrno>

#include <unistd.h>

namespace Console {

namespace {

void writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // A closed pipe or a full disk: there is nobody left to tell.
            return;
        }
        data += written;
        left -= written;
    }
}

} // namespace

void out(const QString &text)
{
    writeAll(STDOUT_FILENO, text.toUtf8());
}

void err(const QString &text)
{
    writeAll(STDERR_FILENO, text.toUtf8());
}

} // namespace Console
