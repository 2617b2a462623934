#include "cli/SignalPipe.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler can reach nothing but a global; there is one SignalPipe at a time.
volatile sig_atomic_t WriteFd = -1;

} // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    WriteFd = m_fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalPipe::readPending);
    for (int signalNumber : signalNumbers) {
        struct sigaction action {
        };
        action.sa_handler = &SignalPipe::handle;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls go on, so curl and Qt never see EINTR of ours.
        action.sa_flags = SA_RESTART;
        struct sigaction previous {
        };
        if (::sigaction(signalNumber, &action, &previous) == 0)
            m_previous.emplace_back(signalNumber, previous);
    }
}

SignalPipe::~SignalPipe()
{
    for (const auto &[signalNumber, previous] : m_previous)
        ::sigaction(signalNumber, &previous, nullptr);
    WriteFd = -1;
    m_notifier.reset();
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

void SignalPipe::handle(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = WriteFd;
    if (fd >= 0) {
        const char byte = char(signalNumber);
        // A full pipe already holds enough to wake the reader.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void SignalPipe::readPending()
{
    char bytes[16];
    for (;;) {
        const ssize_t count = ::read(m_fds[0], bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit received(int(bytes[i]));
    }
}
