#include "cli/Console.h"

#include "core/text/TerminalText.h"

#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace Console {

namespace {

Failure OutputFailure;
QString Speaker = QStringLiteral("velocast-cli");

// The error number of a write that could not be completed; 0 once everything is written.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

void writeOut(const QString &text)
{
    if (OutputFailure)
        return;
    if (const int error = writeAll(STDOUT_FILENO, text.toUtf8()))
        OutputFailure = QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void data(const QString &text)
{
    writeOut(text);
}

void out(const QString &text)
{
    writeOut(TerminalText(text));
}

// Standard error is the last channel there is: a failure there has nobody left to tell.
void err(const QString &text)
{
    writeAll(STDERR_FILENO, TerminalText(text).toUtf8());
}

void error(const QString &text)
{
    err(Speaker + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

void setSpeaker(const QString &speaker)
{
    Speaker = speaker;
}

QString speaker()
{
    return Speaker;
}

QString lowerFirst(const QString &text)
{
    // A name keeps its capitals: "IndexNow", "HTTP".
    const QString firstWord = text.section(QLatin1Char(' '), 0, 0);
    if (text.isEmpty() || firstWord.mid(1) != firstWord.mid(1).toLower())
        return text;
    return text.front().toLower() + text.mid(1);
}

void errControl(const QString &sequence)
{
    writeAll(STDERR_FILENO, sequence.toUtf8());
}

Failure outputFailure()
{
    return OutputFailure;
}

std::optional<int> outputColumns()
{
    winsize size{};
    if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return std::nullopt;
    return size.ws_col;
}

} // namespace Console
