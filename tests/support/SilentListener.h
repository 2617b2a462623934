#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port that takes connections and never answers, for proving that nothing was
// contacted: the kernel completes every connection attempt into the backlog, so even a client
// that connected and gave up at once is counted, without an event loop in the test.
class SilentListener
{
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_socket, 64) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    // 0 when no port could be had.
    int port() const { return m_port; }

    // Connections made since the last call.
    int takeConnections()
    {
        int count = 0;
        for (int accepted; (accepted = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count)
            ::close(accepted);
        return count;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};
