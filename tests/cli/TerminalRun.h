#pragma once

#include "CliProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <chrono>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A pseudo-terminal of a known width for one of the child's outputs, the other left a pipe,
// as `velocast-cli submit --json | jq` at a terminal has it.
class PseudoTerminal
{
public:
    explicit PseudoTerminal(unsigned short columns)
    {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        EXPECT_EQ(::openpty(&m_master, &m_slave, nullptr, nullptr, &size), 0);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        for (int fd : {m_master, m_slave}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    int slave() const { return m_slave; }
    void closeSlave()
    {
        ::close(m_slave);
        m_slave = -1;
    }

    // Reads what has arrived; the terminal's buffer is small, so a test keeps reading while
    // the child writes.
    const QByteArray &drain()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                break;
            m_text.append(buffer, count);
        }
        return m_text;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QByteArray m_text;
};

struct OnTerminal {
    CliProcess::Result result;
    QByteArray terminalText;
};

// Runs velocast-cli with standard error (or output) on a terminal of the given width and the
// other on a pipe, reading the terminal all along.
inline OnTerminal runWithTerminal(unsigned short columns, const QStringList &arguments, int onTerminal = STDERR_FILENO)
{
    PseudoTerminal terminal(columns);
    CliProcess process;
    const int slave = terminal.slave();
    process.setChildSetup([slave, onTerminal] { ::dup2(slave, onTerminal); });
    process.start(arguments);
    terminal.closeSlave();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            terminal.drain();
            return !process.isRunning();
        },
        std::chrono::seconds(60)));
    auto result = process.waitForEnd();
    return {std::move(result), terminal.drain()};
}
