// How much CPU the transfer component uses while a request waits on a slow server: the
// component sleeps in the event loop until curl's socket or timer needs it, so the figure
// should stay near zero. Runs a server on loopback in the same process; its threads sleep too.
#include "core/net/Inet.h"
#include "sandbox/SandboxServer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Each scenario runs one request through a fresh Inet while a Meter listens to its StateChanged
// signal: the meter stores its readings at icRequestSent and turns them into differences at
// icError or icResponseCompleted. executeWaiting turns the event loop itself until the meter has
// ended, while openUrlWaiting takes the sample as soon as OpenURL returns. In main, measure prints
// each sample and folds its success into the exit code, so a failed transfer is reported without
// cutting the remaining rounds short.
struct Sample {
    double wallMs = 0;
    double processCpuMs = 0;
    double windowThreadCpuMs = 0;
    long windowThreadWakeUps = 0;
};

// Seconds and nanoseconds are joined into milliseconds: 1 s and 500,000,000 ns give 1000 + 500 =
// 1500. Only the difference of two readings of the same clock is used.
double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Counts for the calling thread alone, so both readings must come from the same thread. The number
// rises when the thread gives up the CPU to wait, which is why the difference stands for wake-ups.
long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Measures from the moment the request has been sent until the transfer ends.
class Meter
{
public:
    explicit Meter(Inet &inet)
    {
        // The lambda keeps the meter's address, and the connection belongs to inet: the meter must
        // stay where it is while states arrive.
        QObject::connect(&inet, &Inet::StateChanged, &inet, [this, &inet](int state) {
            if (state == icRequestSent)
                begin();
            if (state == icError || state == icResponseCompleted) {
                end();
                // Set after end(), so whoever sees ended finds the sample filled in. It is true
                // after an error too; completed tells the two apart.
                ended = true;
                completed = state == icResponseCompleted;
                if (!completed)
                    std::fprintf(stderr, "error %d %s\n", inet.ResponseCode(), qPrintable(inet.ResponseInfo()));
            }
        });
    }

    void begin()
    {
        m_wall = std::chrono::steady_clock::now();
        m_process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        m_thread = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        m_switches = voluntarySwitches();
    }

    void end()
    {
        sample.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_wall).count();
        sample.processCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - m_process;
        sample.windowThreadCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - m_thread;
        sample.windowThreadWakeUps = voluntarySwitches() - m_switches;
    }

    Sample sample;
    bool ended = false;
    bool completed = false;

private:
    std::chrono::steady_clock::time_point m_wall;
    double m_process = 0;
    double m_thread = 0;
    long m_switches = 0;
};

void report(const char *scenario, const Sample &sample, bool completed)
{
    // The percentage is of one core: 2 ms of CPU over 2000 ms of wall time print as 0.100 %. The
    // process figure includes the server's threads, the window thread's does not.
    std::printf("%-44s wall %7.0f ms  process CPU %6.2f ms (%5.3f %%)  window thread CPU %6.2f ms, %4ld wake-ups%s\n",
                scenario, sample.wallMs, sample.processCpuMs, 100.0 * sample.processCpuMs / sample.wallMs,
                sample.windowThreadCpuMs, sample.windowThreadWakeUps, completed ? "" : "  (FAILED)");
}

// WaitForMoreEvents lets the thread sleep between events. A loop that polled instead would burn
// CPU of its own and be measured in place of the component.
Sample executeWaiting(SandboxServer &server, bool &completed)
{
    Inet inet;
    inet.setRequestTimeout(30);
    Meter meter(inet);
    inet.Execute(QString::fromStdString(server.baseUrl() + "/ffa/1/links.cgi"), QStringLiteral("POST"),
                 QStringLiteral("title=t&&url=http://example.test/&&section=Personal&&email=e@example.test"),
                 QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
    // Bounded by the server's answer and the time-out of 30 s.
    while (!meter.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    completed = meter.completed;
    return meter.sample;
}

Sample openUrlWaiting(SandboxServer &server, const std::string &path, bool &completed)
{
    Inet inet;
    inet.setRequestTimeout(30);
    Meter meter(inet);
    // Success comes from the returned value here, not from the meter's completed flag.
    completed = inet.OpenURL(QString::fromStdString(server.baseUrl() + path)).has_value();
    return meter.sample;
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
    server.setFault("/ffa/1/links.cgi", {.delay = 2000ms});
    server.setFault("/-update-/a-cgi.txt", {.delay = 2000ms});
    // 100 bytes at 20 ms each take about 2 s, close to the delayed answers in wall time, but the
    // data arrives in many small pieces instead of one.
    server.setPage("/slow", std::string(100, 'x'));
    server.setFault("/slow", {.trickle = 20ms});

    std::printf("CPU used by the transfer component while a request waits (3 rounds each)\n");
    bool allCompleted = true;
    auto measure = [&](const char *scenario, const std::function<Sample(bool &)> &run) {
        bool completed = false;
        const Sample sample = run(completed);
        report(scenario, sample, completed);
        // One failure sticks: once false, later successful rounds cannot make it true again.
        allCompleted = allCompleted && completed;
    };
    for (int round = 1; round <= 3; ++round) {
        measure("Execute, server answers after 2 s",
                [&](bool &completed) { return executeWaiting(server, completed); });
        measure("OpenURL (nested loop), answer after 2 s",
                [&](bool &completed) { return openUrlWaiting(server, "/-update-/a-cgi.txt", completed); });
        measure("OpenURL, 100 bytes trickled 20 ms apart",
                [&](bool &completed) { return openUrlWaiting(server, "/slow", completed); });
    }
    return allCompleted ? 0 : 1;
}
