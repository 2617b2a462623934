/*
 * Runs the sandbox server in the foreground. The arguments are read into a port, options and a
 * list of keys; then the stop signals are blocked, the server is built, given its keys and
 * started, and the main thread sleeps until a signal comes. The exit status is 0 after help or a
 * normal stop, 1 when the port cannot be listened on and 2 for a bad argument.
 */
#include "sandbox/SandboxServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

void usage(std::FILE *to)
{
    std::fprintf(to, "Usage: velocast-sandbox [--port PORT] [--pages N] [--indexnow-key KEY]...\n"
                     "Serves the vendor pages, the engine database and N FFA link pages on\n"
                     "127.0.0.1 (default port 8480, 25 pages), and an IndexNow service at\n"
                     "/indexnow. Each --indexnow-key is served as the key file /KEY.txt.\n"
                     "An update service (XML-RPC) answers at /RPC2, a WebSub hub at /hub,\n"
                     "and /feeds/atom.xml, /feeds/rss.xml and /feeds/linked.xml name that hub.\n"
                     "Stop it with Ctrl+C.\n");
}

// Takes the text only if all of it is a number: "8480x" leaves end at the x, and an empty text
// leaves end at its start. A value too large for long is clamped by strtol, and the range test
// then refuses it.
std::optional<int> number(const char *text, int lowest, int highest)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < lowest || value > highest)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

int main(int argc, char **argv)
{
    int port = 8480;
    SandboxServer::Options options;
    options.log = true;
    std::vector<std::string> indexNowKeys;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            usage(stdout);
            return 0;
        }
        if (option == "--indexnow-key") {
            // The count is tested first, so the null pointer that ends argv is not passed on as a
            // key.
            if (i + 1 >= argc || !SandboxIndexNow::isValidKey(argv[i + 1])) {
                std::fprintf(stderr, "velocast-sandbox: an IndexNow key is 8 to 128 letters, digits or \"-\"\n");
                return 2;
            }
            indexNowKeys.emplace_back(argv[++i]);
            continue;
        }
        const bool known = option == "--port" || option == "--pages";
        // An unknown option, a missing value and a bad value all become nothing here, so one test
        // below answers them. "--pages 0" is accepted, "--port 0" is not.
        const std::optional<int> value = known && i + 1 < argc ? number(argv[i + 1], option == "--port" ? 1 : 0,
                                                                        option == "--port" ? 65535 : 100000)
                                                               : std::nullopt;
        if (!value) {
            usage(stderr);
            return 2;
        }
        if (option == "--port")
            port = *value;
        else
            options.pages = *value;
        ++i;
    }

    // The server's threads inherit this mask, so SIGINT and SIGTERM reach only sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SandboxServer server(options);
    for (const std::string &key : indexNowKeys)
        server.serveIndexNowKey(key);
    if (!server.start(port)) {
        std::fprintf(stderr, "velocast-sandbox: cannot listen on 127.0.0.1:%d; is the port in use?\n", port);
        return 1;
    }
    std::printf("velocast-sandbox: serving %s/ with %d FFA pages\n", server.baseUrl().c_str(), options.pages);
    // Into a pipe stdout is buffered in full, and a reader waiting for this line would not see it
    // while sigwait blocks.
    std::fflush(stdout);

    int received = 0;
    // A stop signal that came while the server was starting is still pending, and is taken here at
    // once.
    sigwait(&stopSignals, &received);
    server.stop();
    std::printf("velocast-sandbox: stopped\n");
    return 0;
}
