// Plays every FFA page for parallel_run.py on 127.0.0.1, in one thread around epoll, so that the
// pages cost little CPU next to the run being measured. A path under /hang/ takes the connection
// and the request and never answers, one under /near/ answers after 2 ms, as a host on a near
// network, one under /slow/ after 200 ms, one under /wait/ after 2 s, any other at once; every answer closes its
// connection. Prints its port and serves until it is ended.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view Answer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nok\n";

struct Connection {
    std::string received;
    // Counts the uses of a descriptor number, so that an answer due for a closed connection
    // never goes to a later one that got the same number.
    unsigned use = 0;
    bool answered = false;
};

struct DueAnswer {
    Clock::time_point at;
    int socket;
    unsigned use;
    bool operator>(const DueAnswer &other) const { return at > other.at; }
};

// The body's length from the head, 0 when it names none.
std::size_t contentLength(std::string_view head)
{
    constexpr std::string_view Name = "\r\ncontent-length:";
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        const std::string_view rest = head.substr(at);
        if (rest.size() > Name.size() && std::equal(Name.begin(), Name.end(), rest.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return std::strtoul(std::string(rest.substr(Name.size(), 20)).c_str(), nullptr, 10);
    }
    return 0;
}

// How long the page takes to answer, or nothing for a page that never does; the request must be
// whole.
std::optional<std::chrono::milliseconds> delayFor(std::string_view path)
{
    if (path.starts_with("/hang/"))
        return std::nullopt;
    if (path.starts_with("/near/"))
        return std::chrono::milliseconds(2);
    if (path.starts_with("/slow/"))
        return std::chrono::milliseconds(200);
    if (path.starts_with("/wait/"))
        return std::chrono::milliseconds(2000);
    return std::chrono::milliseconds(0);
}

class PageServer
{
public:
    explicit PageServer(int listening)
        : m_listening(listening)
        , m_poll(epoll_create1(EPOLL_CLOEXEC))
    {
        watch(m_listening);
    }

    [[noreturn]] void serve()
    {
        std::vector<epoll_event> events(256);
        for (;;) {
            const int ready = epoll_wait(m_poll, events.data(), int(events.size()), msUntilNextAnswer());
            for (int i = 0; i < ready; ++i) {
                if (events[i].data.fd == m_listening)
                    acceptAll();
                else
                    receive(events[i].data.fd);
            }
            answerDue();
        }
    }

private:
    void watch(int socket)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = socket;
        epoll_ctl(m_poll, EPOLL_CTL_ADD, socket, &event);
    }

    void acceptAll()
    {
        for (;;) {
            const int socket = accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (socket < 0)
                return;
            Connection &connection = m_connections[socket];
            connection.received.clear();
            connection.answered = false;
            ++connection.use;
            watch(socket);
        }
    }

    void receive(int socket)
    {
        Connection &connection = m_connections[socket];
        char buffer[16384];
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ++connection.use;
            close(socket);
            return;
        }
        if (connection.answered)
            return;
        connection.received.append(buffer, std::size_t(got));
        const std::size_t headEnd = connection.received.find("\r\n\r\n");
        if (headEnd == std::string::npos
            || connection.received.size() < headEnd + 4 + contentLength(connection.received.substr(0, headEnd)))
            return;
        connection.answered = true;
        const std::string_view request = connection.received;
        const std::size_t pathStart = request.find(' ') + 1;
        const auto delay = delayFor(request.substr(pathStart, request.find(' ', pathStart) - pathStart));
        if (delay)
            m_due.push({Clock::now() + *delay, socket, connection.use});
    }

    int msUntilNextAnswer() const
    {
        if (m_due.empty())
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_due.top().at - Clock::now());
        return int(std::max<long>(0, left.count()));
    }

    void answerDue()
    {
        const auto now = Clock::now();
        while (!m_due.empty() && m_due.top().at <= now) {
            const DueAnswer due = m_due.top();
            m_due.pop();
            if (m_connections[due.socket].use != due.use)
                continue;
            // A closed connection's number may be free again: the use tells them apart.
            ++m_connections[due.socket].use;
            send(due.socket, Answer.data(), Answer.size(), MSG_NOSIGNAL);
            close(due.socket);
        }
    }

    int m_listening;
    int m_poll;
    std::unordered_map<int, Connection> m_connections;
    std::priority_queue<DueAnswer, std::vector<DueAnswer>, std::greater<>> m_due;
};

} // namespace

int main()
{
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listening, 4096) != 0
        || getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("page_server");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    PageServer(listening).serve();
}
