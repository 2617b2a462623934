#pragma once

#include "sandbox/SandboxIndexNow.h"
#include "sandbox/SandboxPingService.h"
#include "sandbox/SandboxWebSub.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// A stand-in for the vendor's web site, a set of FFA link pages, and the services a site is
// announced to (IndexNow, an update service, a WebSub hub with feeds), on 127.0.0.1 only.
// `velocast-sandbox` runs it for people; tests run it on a free port, look at every request it
// received and make it misbehave on purpose. Everything is kept in memory.
class SandboxServer
{
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        int pages = 25;
        // One line per request on standard output.
        bool log = false;
    };

    struct Request {
        std::string method;
        // The request target exactly as it stood on the request line; a client that talks to
        // the server as its proxy sends the absolute form ("http://host:port/path").
        std::string target;
        // The path the server answered, also for an absolute-form target.
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // When the whole request had been read, and when the last byte of the answer was
        // about to be handed over (or the connection given up). A client that waits for each
        // answer before the next request never has a request started before the previous ended.
        Clock::time_point started;
        Clock::time_point ended;

        // The first value of the header, names compared without regard to case; empty when
        // the request has no such header.
        std::string header(std::string_view name) const;
        bool hasHeader(std::string_view name) const;
    };

    // Misbehaviour for the requests of one path. Everything is given up when the server stops.
    struct Fault {
        // Wait this long before answering.
        std::chrono::milliseconds delay{0};
        // Never answer.
        bool hang = false;
        // Answer with this status and a short text instead of the usual answer.
        int status = 0;
        // Sent as the Retry-After header with that status: seconds or an HTTP date, as a
        // service that is asked too often answers with 429.
        std::string retryAfter = {};
        // Announce the whole body, send half of it, then close the connection.
        bool closeMidResponse = false;
        // Announce the whole body, send half of it, then reset the connection, so that the
        // client learns of the end from an error rather than from the end of the stream.
        bool resetMidResponse = false;
        // Send the body one byte at a time with this pause before each byte.
        std::chrono::milliseconds trickle{0};
        // Send the body in chunked encoding, so that the client learns its length only at
        // the end.
        bool chunked = false;
        // Answer with a body of this many bytes, made up while it is sent, in place of the
        // usual answer: none of it is held in memory, so far more than fits can be sent.
        // Its length is announced unless chunked is set too.
        std::size_t generatedBytes = 0;
        // Misbehave for only this many requests, then answer as usual again; 0: for every one.
        // "500 twice, then the real answer" is {.status = 500, .times = 2}.
        int times = 0;
        // Answer as usual for this many requests first, then misbehave: a service that took a
        // key and refuses it from the next request on is {.status = 403, .after = 1}.
        int after = 0;
    };

    SandboxServer();
    explicit SandboxServer(Options options);
    ~SandboxServer();
    SandboxServer(const SandboxServer &) = delete;
    SandboxServer &operator=(const SandboxServer &) = delete;

    // Listens on 127.0.0.1 at the port, or at a free port when it is 0; false when that fails.
    bool start(int port = 0);
    // Releases every request still held by a fault and stops listening. Safe to call twice.
    void stop();

    int port() const;
    // "http://127.0.0.1:PORT", without a trailing "/".
    std::string baseUrl() const;

    // The fault for requests to exactly this path; the empty path stands for every path
    // that has no fault of its own.
    void setFault(const std::string &path, Fault fault);
    void clearFaults();
    // Serves this body with status 200 for GET on the path, in place of the usual answer.
    void setPage(const std::string &path, std::string body, std::string contentType = "text/plain");
    // Answers every request for the path with "302 Found" and this Location.
    void setRedirect(const std::string &path, std::string location);
    // Serves "/KEY.txt" holding the key, as a site that takes part in IndexNow does; false,
    // and nothing served, for a text that is no IndexNow key.
    bool serveIndexNowKey(const std::string &key);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // What POST /indexnow received, with its answers, oldest first.
    std::vector<SandboxIndexNow::Received> indexNowSubmissions() const;
    // What the update service at /RPC2 and the paths beside it received, oldest first.
    std::vector<SandboxPingService::Received> pings() const;
    // What the WebSub hub at /hub received, with the status it answered, oldest first.
    std::vector<SandboxWebSub::Received> hubPublishes() const;

private:
    struct Answer {
        int status = 200;
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::string location;
        std::string link = {};
    };
    struct Submission {
        std::vector<std::pair<std::string, std::string>> fields;
    };

    void handle(const httplib::Request &request, httplib::Response &response);
    Answer answer(const Request &request);
    Answer answerGet(const std::string &path);
    Answer answerPost(const Request &request);
    std::string database() const;
    std::string ffaPage(int page) const;
    std::string submissionsPage() const;
    int ffaPageNumber(const std::string &path, std::string_view suffix) const;
    // The fault for the request, counting it against the fault's times.
    Fault takeFault(const std::string &path);
    // Waits until the time has passed or the server stops; false when it stops.
    bool pause(std::chrono::milliseconds duration);
    void provideGenerated(httplib::Response &response, std::size_t bytes, bool chunked, std::size_t index);
    // Ends the connection from this peer port with a reset.
    void resetConnection(int peerPort) const;
    void markEnded(std::size_t index);
    void log(const httplib::Request &request, const httplib::Response &response);

    const Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_listener;
    std::atomic<bool> m_listenerEnded = false;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<Request> m_requests;
    std::map<std::string, Fault> m_faults;
    std::map<std::string, Answer> m_pages;
    // Per FFA page, oldest first.
    std::map<int, std::vector<Submission>> m_ffaLinks;
    std::vector<Submission> m_engineSubmissions;
    // Guarded by its own lock: checking a key file waits for the network.
    SandboxIndexNow m_indexNow;
    SandboxPingService m_pingService;
    SandboxWebSub m_webSub;
};
