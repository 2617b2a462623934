#include "sandbox/SandboxServer.h"

#include "sandbox/SandboxPages.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

const char *const DatabasePath = "/-update-/a-cgi.txt";
const char *const EnginePath = "/cgi-bin/submit/sitesubmitter.cgi";
const char *const IndexNowPath = "/indexnow";

bool sameText(std::string_view a, std::string_view b)
{
    // The four-iterator form of equal also compares lengths, so a prefix is no match. The casts
    // are needed because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A client that takes the server for its proxy names the whole address; the server answers
// as the origin it stands in for.
std::string originPath(const std::string &path)
{
    if (path.rfind("http://", 0) != 0 && path.rfind("https://", 0) != 0)
        return path;
    const std::size_t slash = path.find('/', path.find("://") + 3);
    return slash == std::string::npos ? std::string("/") : path.substr(slash);
}

// Headers that cpp-httplib adds itself; they never were on the wire.
bool addedByServer(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// What a generated body repeats, piece by piece: lines that read like an engine database.
const std::string &generatedPiece()
{
    // Built once, on first use; the language makes that initialisation safe when several handlers
    // arrive together, and the text is only read afterwards.
    static const std::string piece = [] {
        const std::string line = "http://127.0.0.1/ffa/generated/links.cgi\r\n";
        std::string text;
        // Stops at whole lines, so that repeated pieces join without a broken line: 1560 lines of
        // 42 bytes make 65520 bytes, just under 65536.
        while (text.size() + line.size() <= 64 * 1024)
            text += line;
        return text;
    }();
    return piece;
}

} // namespace

// A header sent with an empty value gives the same result as a missing one; hasHeader() tells them
// apart.
std::string SandboxServer::Request::header(std::string_view name) const
{
    for (const auto &[key, value] : headers) {
        if (sameText(key, name))
            return value;
    }
    return {};
}

bool SandboxServer::Request::hasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &header) { return sameText(header.first, name); });
}

SandboxServer::SandboxServer()
    : SandboxServer(Options())
{
}

SandboxServer::SandboxServer(Options options)
    : m_options(options)
    , m_server(std::make_unique<httplib::Server>())
{
    // One request per connection, so that stopping never waits for an idle keep-alive client.
    m_server->set_keep_alive_max_count(1);
    m_server->Get(".*",
                  [this](const httplib::Request &request, httplib::Response &response) { handle(request, response); });
    // Reading the body here, not through cpp-httplib's form parser, keeps the exact bytes
    // of any size.
    m_server->Post(".*", [this](const httplib::Request &request, httplib::Response &response,
                                const httplib::ContentReader &reader) {
        // The request is const and arrives without its body, so the body is gathered in a copy
        // that handle() can treat like any GET request.
        httplib::Request withBody = request;
        reader([&](const char *data, std::size_t length) {
            withBody.body.append(data, length);
            return true;
        });
        handle(withBody, response);
    });
    if (m_options.log) {
        m_server->set_logger(
            [this](const httplib::Request &request, const httplib::Response &response) { log(request, response); });
    }
}

// The listener and the handlers use this object, so they must be finished before its members go;
// destroying a thread that is still joinable would also end the process.
SandboxServer::~SandboxServer()
{
    stop();
}

bool SandboxServer::start(int port)
{
    // Binding happens on the caller's thread, so a port already in use is reported as false at
    // once, and m_port is set before the first request can ask for baseUrl().
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return false;
    } else {
        if (!m_server->bind_to_port("127.0.0.1", port))
            return false;
        m_port = port;
    }
    m_listener = std::thread([this] {
        m_server->listen_after_bind();
        // Lets the wait below end when listening fails straight away; is_running() alone would
        // then never turn true.
        m_listenerEnded = true;
    });
    // stop() only reaches a server that is already listening.
    while (!m_server->is_running() && !m_listenerEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_server->is_running();
}

void SandboxServer::stop()
{
    {
        // The flag changes under the lock that pause() waits with. Otherwise a handler could test
        // it, miss the notification and then sleep on. Nothing sets it back, so a stopped server
        // does not answer as usual again.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Waiting handlers are woken before the join, because the listener thread returns only after
    // the running handlers have finished; a hanging request would block it for good.
    m_wake.notify_all();
    m_server->stop();
    if (m_listener.joinable())
        m_listener.join();
}

int SandboxServer::port() const
{
    return m_port;
}

std::string SandboxServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void SandboxServer::setFault(const std::string &path, Fault fault)
{
    std::lock_guard lock(m_mutex);
    // Setting a fault again replaces the old one together with what was left of its after and
    // times counts.
    m_faults[path] = fault;
}

void SandboxServer::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void SandboxServer::setPage(const std::string &path, std::string body, std::string contentType)
{
    std::lock_guard lock(m_mutex);
    // Pages and redirects share one map, so the later call for a path wins. The empty location is
    // what marks this entry as a page for answer().
    m_pages[path] = Answer{200, std::move(contentType), std::move(body), {}};
}

void SandboxServer::setRedirect(const std::string &path, std::string location)
{
    std::lock_guard lock(m_mutex);
    m_pages[path] = Answer{302, "text/plain", "Found", std::move(location)};
}

bool SandboxServer::serveIndexNowKey(const std::string &key)
{
    if (!SandboxIndexNow::isValidKey(key))
        return false;
    setPage("/" + key + ".txt", key, "text/plain; charset=utf-8");
    return true;
}

std::vector<SandboxServer::Request> SandboxServer::requests() const
{
    // The caller gets a copy, since handlers may append and move the records at any moment. A
    // request still being answered is already in it, with ended equal to started.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t SandboxServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

std::vector<SandboxIndexNow::Received> SandboxServer::indexNowSubmissions() const
{
    return m_indexNow.received();
}

std::vector<SandboxPingService::Received> SandboxServer::pings() const
{
    return m_pingService.received();
}

std::vector<SandboxWebSub::Received> SandboxServer::hubPublishes() const
{
    return m_webSub.received();
}

// Runs on cpp-httplib's worker threads, several at a time. The request is recorded before any
// fault applies, so even one that is never answered can be seen in requests().
void SandboxServer::handle(const httplib::Request &request, httplib::Response &response)
{
    Request record;
    record.method = request.method;
    record.target = request.target;
    // Faults, pages and answers are all looked up by this path, so an absolute target and a plain
    // one behave alike.
    record.path = originPath(request.path);
    for (const auto &[name, value] : request.headers) {
        if (!addedByServer(name))
            record.headers.emplace_back(name, value);
    }
    record.body = request.body;
    record.started = Clock::now();
    record.ended = record.started;
    std::size_t index = 0;
    {
        std::lock_guard lock(m_mutex);
        // The index is read and the record added under one lock, so two requests cannot share a
        // number. Records are only ever appended, so the index stays right when the vector moves
        // its contents, which a reference would not.
        index = m_requests.size();
        m_requests.push_back(record);
    }

    const Fault fault = takeFault(record.path);
    // Even a delay of zero goes through pause(), which fails once the server is stopping. A hang
    // waits without limit, so it too can only end here, with 503.
    if (!pause(fault.delay) || (fault.hang && !pause(std::chrono::milliseconds::max()))) {
        response.status = 503;
        response.set_content("The sandbox is stopping.", "text/plain");
        markEnded(index);
        return;
    }

    // Generated bytes come before the other kinds of answer: after delay and hang, only chunked
    // still has an effect together with them.
    if (fault.generatedBytes > 0) {
        provideGenerated(response, fault.generatedBytes, fault.chunked, index);
        return;
    }
    // A status fault takes the place of answer(), so a refused post leaves no link, ping or other
    // submission behind, only its request record.
    Answer result = fault.status != 0 ? Answer{fault.status,
                                               "text/plain",
                                               "Status " + std::to_string(fault.status) + " on request.",
                                               {}}
                                      : answer(record);
    response.status = result.status;
    if (fault.status != 0 && !fault.retryAfter.empty())
        response.set_header("Retry-After", fault.retryAfter);
    if (!result.location.empty())
        response.set_header("Location", result.location);
    if (!result.link.empty())
        response.set_header("Link", result.link);

    // When several are set, chunked wins over a cut-short answer, and that wins over trickle, as
    // the order of the branches below shows.
    const bool cutShort = fault.closeMidResponse || fault.resetMidResponse;
    if (!cutShort && fault.trickle.count() == 0 && !fault.chunked) {
        response.set_content(result.body, result.contentType);
        markEnded(index);
        return;
    }
    // cpp-httplib calls the providers after this function has returned. The shared pointer keeps
    // the body alive until then, and copies of the callback share one text.
    auto body = std::make_shared<const std::string>(std::move(result.body));
    if (fault.chunked) {
        response.set_chunked_content_provider(result.contentType,
                                              [this, body, index](std::size_t, httplib::DataSink &sink) {
                                                  // Marked before the write: a client that has the
                                                  // whole answer may send its next request at once,
                                                  // and that must not start before this one has ended.
                                                  markEnded(index);
                                                  const bool written = sink.write(body->data(), body->size());
                                                  sink.done();
                                                  return written;
                                              });
        return;
    }
    if (cutShort) {
        response.set_content_provider(
            body->size(), result.contentType,
            [this, body, index, reset = fault.resetMidResponse,
             peerPort = request.remote_port](std::size_t, std::size_t, httplib::DataSink &sink) {
                // The full length was announced but only half is written, 5 bytes of 11 for
                // example. Returning false then makes the library give up the connection, so the
                // client is left short.
                sink.write(body->data(), body->size() / 2);
                if (reset)
                    resetConnection(peerPort);
                markEnded(index);
                return false;
            });
        return;
    }
    response.set_content_provider(
        body->size(), result.contentType,
        [this, body, index, pauseEach = fault.trickle](std::size_t offset, std::size_t, httplib::DataSink &sink) {
            if (!pause(pauseEach)) {
                markEnded(index);
                return false;
            }
            // The offset counts the bytes already sent. With a body of 3 bytes the calls come with
            // 0, 1 and 2, and the request is marked ended at 2, before that last byte goes out.
            if (offset + 1 == body->size())
                markEnded(index);
            return sink.write(body->data() + offset, 1);
        });
    // An empty body has no last byte that could mark the request as ended.
    if (body->empty())
        markEnded(index);
}

SandboxServer::Answer SandboxServer::answer(const Request &request)
{
    {
        // A redirect answers every method, a page only GET.
        std::lock_guard lock(m_mutex);
        if (const auto page = m_pages.find(request.path);
            page != m_pages.end() && (request.method != "POST" || !page->second.location.empty()))
            return page->second;
    }
    // The lock has been released by now. It has to be, because the functions below take m_mutex
    // themselves and a std::mutex cannot be locked twice by one thread.
    if (request.method == "POST")
        return answerPost(request);
    return answerGet(request.path);
}

SandboxServer::Answer SandboxServer::answerGet(const std::string &path)
{
    if (path == DatabasePath)
        return Answer{200, "text/plain", database(), {}};
    if (path == "/submissions")
        return Answer{200, "text/html; charset=utf-8", submissionsPage(), {}};
    if (auto feed = SandboxWebSub::feed(path, baseUrl()))
        return Answer{feed->status, std::move(feed->contentType), std::move(feed->body), {}, std::move(feed->link)};
    // The suffix makes the closing slash part of the address: "/ffa/3/" is a page, "/ffa/3" is not
    // and ends as 404.
    if (const int page = ffaPageNumber(path, "/"); page > 0)
        return Answer{200, "text/html; charset=utf-8", ffaPage(page), {}};
    if (auto vendor = SandboxPages::vendorPage(path))
        return Answer{200, "text/html; charset=utf-8", std::move(*vendor), {}};
    return Answer{404,
                  "text/html; charset=utf-8",
                  SandboxPages::document("Not Found", "<h1>Not Found</h1>\n<p>No page here.</p>"),
                  {}};
}

SandboxServer::Answer SandboxServer::answerPost(const Request &request)
{
    const std::string &path = request.path;
    const std::string &body = request.body;
    // Further services at /indexnow/NAME, for announcements to several at once.
    if (SandboxPingService::handles(path))
        return Answer{200, "text/xml; charset=utf-8", m_pingService.handle(path, body), {}};
    if (SandboxWebSub::isHub(path)) {
        SandboxWebSub::Answer result = m_webSub.publish(path, request.header("Content-Type"), body);
        return Answer{result.status, std::move(result.contentType), std::move(result.body), {}};
    }
    // The added slash lets "/indexnow/one" through but not "/indexnowone". m_mutex is not held
    // during the call: a key check may wait for the network, and a key file served by this very
    // server needs that lock for its own request.
    if (path == IndexNowPath || path.starts_with(std::string(IndexNowPath) + "/")) {
        SandboxIndexNow::Answer result = m_indexNow.handle(request.header("Content-Type"), body);
        return Answer{result.status, "text/plain; charset=utf-8", std::move(result.message), {}};
    }
    if (const int page = ffaPageNumber(path, "/links.cgi"); page > 0) {
        std::lock_guard lock(m_mutex);
        // The first link creates the page's entry. The page number has been checked against the
        // options, so no entries arise for pages that do not exist.
        m_ffaLinks[page].push_back({SandboxPages::splitBody(body)});
        return Answer{200,
                      "text/html; charset=utf-8",
                      SandboxPages::document("Link added", "<h1>Thank you</h1>\n<p>Your link has been added to "
                                                           "<a href=\"/ffa/"
                                                               + std::to_string(page) + "/\">page "
                                                               + std::to_string(page) + "</a>.</p>"),
                      {}};
    }
    if (path == EnginePath) {
        std::lock_guard lock(m_mutex);
        m_engineSubmissions.push_back({SandboxPages::splitBody(body)});
        return Answer{200,
                      "text/html; charset=utf-8",
                      SandboxPages::document("Submitted", "<h1>Thank you</h1>\n<p>Your site has been "
                                                          "passed on to the search engines.</p>"),
                      {}};
    }
    return Answer{404,
                  "text/html; charset=utf-8",
                  SandboxPages::document("Not Found", "<h1>Not Found</h1>\n<p>Nothing takes posts here.</p>"),
                  {}};
}

// Lists exactly the addresses at which answerPost() takes links, one per line: with two pages,
// those ending in /ffa/1/links.cgi and /ffa/2/links.cgi.
std::string SandboxServer::database() const
{
    std::string lines;
    for (int page = 1; page <= m_options.pages; ++page)
        lines += baseUrl() + "/ffa/" + std::to_string(page) + "/links.cgi\r\n";
    return lines;
}

// "/ffa/K" followed by the suffix gives K when it names one of the pages, else 0.
int SandboxServer::ffaPageNumber(const std::string &path, std::string_view suffix) const
{
    const std::string_view prefix = "/ffa/";
    // The path must be longer than prefix and suffix together, so the two cannot overlap and the
    // subtraction below cannot wrap. "/ffa/12/links.cgi" has 17 characters; less 5 and 10, the 2
    // of "12" remain.
    if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + suffix.size()
        || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // Six digits at most keep stoi within the range of int, so it cannot throw. Leading zeros are
    // accepted: "007" is page 7.
    if (digits.empty() || digits.size() > 6
        || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    const int page = std::stoi(digits);
    return page >= 1 && page <= m_options.pages ? page : 0;
}

std::string SandboxServer::ffaPage(int page) const
{
    std::string body = "<h1>Free For All links, page " + std::to_string(page) + "</h1>\n";
    std::lock_guard lock(m_mutex);
    // Uses find because the method is const and looking at a page must not create an entry for it.
    const auto links = m_ffaLinks.find(page);
    if (links == m_ffaLinks.end()) {
        body += "<p>No links yet.</p>";
    } else {
        body += "<ol>\n";
        // Links are stored oldest first; walking backwards shows the newest at the top.
        for (auto link = links->second.rbegin(); link != links->second.rend(); ++link)
            body += SandboxPages::listItem(link->fields);
        body += "</ol>";
    }
    return SandboxPages::document("FFA page " + std::to_string(page), body);
}

std::string SandboxServer::submissionsPage() const
{
    std::string body = "<h1>Everything submitted to this sandbox</h1>\n<h2>Search-engine submissions</h2>\n";
    std::lock_guard lock(m_mutex);
    body += m_engineSubmissions.empty() ? "<p>None yet.</p>\n" : "<ol>\n";
    for (auto entry = m_engineSubmissions.rbegin(); entry != m_engineSubmissions.rend(); ++entry)
        body += SandboxPages::listItem(entry->fields);
    if (!m_engineSubmissions.empty())
        body += "</ol>\n";
    body += "<h2>FFA pages</h2>\n";
    // Goes through the configured pages rather than the map, so a page without links is listed
    // too, with a count of 0.
    for (int page = 1; page <= m_options.pages; ++page) {
        const auto links = m_ffaLinks.find(page);
        const std::size_t count = links == m_ffaLinks.end() ? 0 : links->second.size();
        body += "<h3><a href=\"/ffa/" + std::to_string(page) + "/\">Page " + std::to_string(page)
                + "</a>: " + std::to_string(count) + (count == 1 ? " link" : " links") + "</h3>\n";
        if (count == 0)
            continue;
        body += "<ol>\n";
        for (auto link = links->second.rbegin(); link != links->second.rend(); ++link)
            body += SandboxPages::listItem(link->fields);
        body += "</ol>\n";
    }
    body += m_indexNow.html();
    return SandboxPages::document("Submissions", body);
}

SandboxServer::Fault SandboxServer::takeFault(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    auto fault = m_faults.find(path);
    // The fault under the empty path is one shared entry, so its counts run down over the requests
    // of all paths that fall back to it.
    if (fault == m_faults.end())
        fault = m_faults.find(std::string());
    if (fault == m_faults.end())
        return {};
    // While a path's own fault is still counting down, the request is answered as usual and does
    // not fall back to the shared one. With after 1 and times 2, request 1 is normal, 2 and 3 get
    // the fault, and then the entry is gone.
    if (fault->second.after > 0) {
        --fault->second.after;
        return {};
    }
    // Copied first, because the erase below destroys the entry. With times 0 the countdown is
    // skipped, so the fault stays until it is replaced or cleared.
    const Fault taken = fault->second;
    if (taken.times > 0 && --fault->second.times == 0)
        m_faults.erase(fault);
    return taken;
}

bool SandboxServer::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    // The largest duration gets its own branch because adding it to the current time would
    // overflow the clock. Both waits release m_mutex, so other requests go on meanwhile.
    if (duration == std::chrono::milliseconds::max()) {
        m_wake.wait(lock, [this] { return m_stopping; });
        return false;
    }
    return !m_wake.wait_for(lock, duration, [this] { return m_stopping; });
}

void SandboxServer::provideGenerated(httplib::Response &response, std::size_t bytes, bool chunked, std::size_t index)
{
    response.status = 200;
    // The offset is what has been sent so far. A client that gives up makes the write fail,
    // and stopping the server ends the answer too.
    auto sendNext = [this, bytes, chunked, index](std::size_t offset, httplib::DataSink &sink) {
        const std::string &piece = generatedPiece();
        // For 100000 bytes the first call sends 65520 and the second the remaining 34480, which
        // reaches the total and makes it the last.
        const std::size_t length = std::min(bytes - offset, piece.size());
        const bool sent = pause(std::chrono::milliseconds(0)) && sink.write(piece.data(), length);
        const bool last = sent && offset + length == bytes;
        if (!sent || last)
            markEnded(index);
        // A chunked answer has no announced length, so its end must be signalled; otherwise the
        // library stops by itself at the given number of bytes.
        if (last && chunked)
            sink.done();
        return sent;
    };
    if (chunked)
        response.set_chunked_content_provider("text/plain", std::move(sendNext));
    else
        response.set_content_provider(
            bytes, "text/plain",
            [sendNext](std::size_t offset, std::size_t, httplib::DataSink &sink) { return sendNext(offset, sink); });
}

// cpp-httplib hands out no connection's socket, so it is found among the process's sockets
// by its two ports. Disconnecting a connected TCP socket sends a reset and leaves the
// descriptor open for the library to close as usual.
void SandboxServer::resetConnection(int peerPort) const
{
    DIR *const descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return;
    while (const dirent *entry = readdir(descriptors)) {
        const int socket = std::atoi(entry->d_name);
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Descriptors that are no connected IPv4 socket drop out first. The direction of the ports
        // matters: a client in the same process has a socket with the same two ports swapped, and
        // that one must not match.
        if (getsockname(socket, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
            || getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 || local.sin_family != AF_INET
            || ntohs(local.sin_port) != m_port || ntohs(peer.sin_port) != peerPort)
            continue;
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        ::connect(socket, &unspecified, sizeof unspecified);
        break;
    }
    closedir(descriptors);
}

// Takes m_mutex, so it must not be called with the lock held. A later call for the same index
// overwrites the earlier time.
void SandboxServer::markEnded(std::size_t index)
{
    std::lock_guard lock(m_mutex);
    m_requests[index].ended = Clock::now();
}

void SandboxServer::log(const httplib::Request &request, const httplib::Response &response)
{
    std::lock_guard lock(m_mutex);
    // Bodies of posts are read by the handler, so the request here only knows their length.
    const std::string length = request.get_header_value("Content-Length");
    std::printf("%s \"%s %s\" %d %s\n", request.remote_addr.c_str(), request.method.c_str(), request.target.c_str(),
                response.status, length.empty() ? "-" : length.c_str());
    // Standard output is buffered when it goes to a pipe or file; flushing shows each line as soon
    // as its request is done.
    std::fflush(stdout);
}
