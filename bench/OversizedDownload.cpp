// How long the transfer component takes to refuse a download of 1 GiB, and what it costs in
// memory: the server on loopback makes the body up as it sends it, once with its length
// announced (refused at the headers) and once chunked (refused when 64 MiB have arrived).
#include "core/net/Inet.h"
#include "core/net/InetTransfer.h"
#include "sandbox/SandboxServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

// The process's peak resident memory so far, in MiB.
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// CPU time of the whole process (client and server threads), in ms: on a busy machine the
// wall time says more about the neighbours.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SandboxServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the loopback server\n");
        return 1;
    }
    const std::size_t gigabyte = std::size_t(1) << 30;
    server.setFault("/announced", {.generatedBytes = gigabyte});
    server.setFault("/chunked", {.chunked = true, .generatedBytes = gigabyte});

    std::printf("A download of 1 GiB, refused at %lld MiB (3 rounds each)\n",
                static_cast<long long>(InetTransfer::MaximumDownload >> 20));
    bool allRefused = true;
    for (int round = 1; round <= 3; ++round) {
        for (const char *path : {"/announced", "/chunked"}) {
            Inet inet;
            inet.setRequestTimeout(60);
            const double peakBefore = peakMiB();
            QElapsedTimer clock;
            clock.start();
            const double cpuBefore = processCpuMs();
            const bool refused = !inet.OpenURL(QString::fromStdString(server.baseUrl() + path)).has_value();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const double cpuMs = processCpuMs() - cpuBefore;
            allRefused = allRefused && refused && inet.ResponseCode() == CURLE_FILESIZE_EXCEEDED;
            std::printf("  %-11s wall %7.1f ms, CPU %7.1f ms  error %d %s; peak resident %.1f MiB (+%.1f)\n", path + 1,
                        ms, cpuMs, inet.ResponseCode(), qPrintable(inet.ResponseInfo()), peakMiB(),
                        peakMiB() - peakBefore);
        }
    }
    return allRefused ? 0 : 1;
}
