// Speed of the FFA phase: the real submission run posts to every address of a lot.vl-format
// file, headless and without pauses, and a bare libcurl loop posts the same bodies to the
// same addresses one after the other in the same process, as the anchor. The run goes once
// without the run history and once recording every page in it, as the window does.
//
//   ffa_phase FILE                  both, over the addresses in FILE
//   ffa_phase --run-only FILE [HOST:PORT SECONDS]
//                                   the run alone, its closing search-engine request
//                                   included; prints microseconds per request first on
//                                   its line, for a harness that times its own anchor. The
//                                   search-engine request goes to HOST:PORT with that
//                                   time-out when given (wait_cpu.py's silent host)
//   ffa_phase --slow-server MS N    N requests to an in-process server that answers after MS
//                                   milliseconds; prints the run's CPU time over wall time
#include "core/run/RequestBodies.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "core/workflow/RunRecording.h"
#include "sandbox/SandboxServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

class HeadlessView : public SubmissionView
{
public:
    SiteDetails fields = [] {
        SiteDetails details;
        details.title = "Benchmark Site";
        details.url = "http://bench.test/";
        details.email = "bench@bench.test";
        details.category = "Computers";
        details.description = "Measures the FFA phase";
        return details;
    }();
    QElapsedTimer clock;
    qint64 ffaPhaseNs = -1;
    qint64 endedNs = -1;
    double cpuSecondsAtEnd = 0;
    bool ended = false;
    // Only a completed run shows the summary, and only a completed run sends the
    // search-engine request.
    bool completed = false;

    SiteDetails siteDetails() const override { return fields; }
    void setCaption(const QString &) override {}
    void setRunning(bool running) override
    {
        ended = !running;
        if (ended)
            endedNs = clock.nsecsElapsed();
    }
    void setStatusText(const QString &) override {}
    void setProgress(qsizetype value, qsizetype maximum) override
    {
        if (value == maximum && ffaPhaseNs < 0) {
            ffaPhaseNs = clock.nsecsElapsed();
            cpuSecondsAtEnd = threadCpuSeconds();
        }
    }
    void showMessage(const QString &text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void showSummary(qsizetype) override { completed = true; }

    static double threadCpuSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
};

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// The anchor: one fresh easy handle per request, as a careful hand-written client would.
double bareCurlMicrosecondsPerRequest(const QStringList &addresses, const QByteArray &body)
{
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");
    QElapsedTimer clock;
    clock.start();
    for (const QString &address : addresses) {
        CURL *easy = curl_easy_init();
        const QByteArray url = address.toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
        curl_easy_perform(easy);
        curl_easy_cleanup(easy);
    }
    curl_slist_free_all(headers);
    return double(clock.nsecsElapsed()) / 1e3 / double(addresses.size());
}

QStringList readAddresses(const QString &path)
{
    const std::optional<EngineList> list = LoadEngineList(path);
    QStringList addresses;
    for (qsizetype i = 0; list && i < list->size(); ++i)
        addresses.append(list->at(i));
    return addresses;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Runs the real controller over the database now in place, recording it in the run history
// when asked; the view keeps the measurements.
void runFfaPhase(const DataLocations &locations, HeadlessView &view, bool recorded = false)
{
    SubmissionRun run(view, locations);
    run.setPauseInterval(std::chrono::milliseconds(0));
    std::optional<RunRecording> recording;
    if (recorded)
        recording.emplace(run, FrontEnd::Window, locations);
    view.clock.start();
    run.Submit();
    while (!view.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The whole run, from "Submit!" to the end of its search-engine request, which the run
// itself does not wait for.
double runOnlyNanoseconds(const DataLocations &locations, HeadlessView &view)
{
    SubmissionRun run(view, locations);
    run.setPauseInterval(std::chrono::milliseconds(0));
    qint64 engineRequestEndedNs = -1;
    QObject::connect(&run.Inet2(), &Inet::finished, [&] { engineRequestEndedNs = view.clock.nsecsElapsed(); });
    view.clock.start();
    run.Submit();
    // Bounded: every request ends, at the latest by the time-out of the settings below.
    while (!view.ended || (view.completed && engineRequestEndedNs < 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!view.completed)
        qFatal("the run did not complete");
    return double(std::max(view.endedNs, engineRequestEndedNs));
}

// Puts FILE in place of lot.vl and points the search-engine request at the host of its
// first address; returns the addresses.
QStringList installDatabase(const QString &file, const QString &home, const QString &database)
{
    const QStringList addresses = readAddresses(file);
    if (addresses.isEmpty())
        qFatal("no addresses in %s", qPrintable(file));
    QFile::remove(database);
    QDir().mkpath(QFileInfo(database).absolutePath());
    if (!QFile::copy(file, database))
        qFatal("cannot copy %s", qPrintable(file));
    const QUrl first(addresses.first());
    writeFile(home + QStringLiteral("/config/velocast3/endpoints.conf"),
              "SubmissionHost=" + first.authority().toUtf8() + "\n");
    return addresses;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    QCoreApplication app(argc, argv);
    const DataLocations locations = DataLocations::forUser({home.path() + QStringLiteral("/config")},
                                                           home.path() + QStringLiteral("/data"));
    const QStringList args = app.arguments();
    const QString database = home.path() + QStringLiteral("/data/velocast3/lot.vl");
    writeFile(home.path() + QStringLiteral("/config/velocast3/settings.ini"), "[inet]\ntimeout=30\n");
    HeadlessView view;

    if (args.size() == 4 && args[1] == QLatin1String("--slow-server")) {
        const int delayMs = args[2].toInt();
        const int requests = qBound(1, args[3].toInt(), 1000);
        SandboxServer server;
        if (!server.start())
            qFatal("cannot start the test server");
        server.setFault("", {.delay = std::chrono::milliseconds(delayMs)});
        QByteArray text;
        for (int i = 0; i < requests; ++i)
            text += QByteArray::fromStdString(server.baseUrl()) + "/ffa/" + QByteArray::number(i + 1)
                    + "/links.cgi\r\n";
        writeFile(database, text);
        writeFile(home.path() + QStringLiteral("/config/velocast3/endpoints.conf"),
                  "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        const double cpuBefore = HeadlessView::threadCpuSeconds();
        runFfaPhase(locations, view);
        const double wall = double(view.ffaPhaseNs) / 1e9;
        std::printf("slow server (%d ms per answer), %d requests: wall %.2f s, run's CPU %.4f s = %.2f %% of a core\n",
                    delayMs, requests, wall, view.cpuSecondsAtEnd - cpuBefore,
                    100.0 * (view.cpuSecondsAtEnd - cpuBefore) / wall);
        return 0;
    }

    if ((args.size() == 3 || args.size() == 5) && args[1] == QLatin1String("--run-only")) {
        const QStringList addresses = installDatabase(args[2], home.path(), database);
        if (args.size() == 5) {
            writeFile(home.path() + QStringLiteral("/config/velocast3/endpoints.conf"),
                      "SubmissionHost=" + args[3].toUtf8() + "\n");
            writeFile(home.path() + QStringLiteral("/config/velocast3/settings.ini"),
                      "[inet]\ntimeout=" + args[4].toUtf8() + "\n");
        }
        const double nanoseconds = runOnlyNanoseconds(locations, view);
        const qsizetype requests = addresses.size() + 1;
        std::printf("%.1f us per request (%lld requests: %lld FFA pages and the search-engine request, %.3f s)\n",
                    nanoseconds / 1e3 / double(requests), static_cast<long long>(requests),
                    static_cast<long long>(addresses.size()), nanoseconds / 1e9);
        return 0;
    }

    if (args.size() != 2) {
        std::fprintf(stderr, "usage: ffa_phase FILE | ffa_phase --run-only FILE [HOST:PORT SECONDS] | ffa_phase "
                             "--slow-server MS N\n");
        return 2;
    }
    const QStringList addresses = installDatabase(args[1], home.path(), database);

    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QByteArray body = BuildFfaBody(view.fields.title, view.fields.url, view.fields.category, view.fields.email)
                                .toUtf8();
    // The anchor runs before and after the controller, so that whatever the machine's state
    // does to the later connections weighs on both alike.
    const double bareBefore = bareCurlMicrosecondsPerRequest(addresses, body);
    const double cpuBefore = HeadlessView::threadCpuSeconds();
    runFfaPhase(locations, view);
    const double run = double(view.ffaPhaseNs) / 1e3 / double(addresses.size());
    const double bareAfter = bareCurlMicrosecondsPerRequest(addresses, body);
    const double bare = (bareBefore + bareAfter) / 2;
    HeadlessView recordedView;
    runFfaPhase(locations, recordedView, true);
    const double recorded = double(recordedView.ffaPhaseNs) / 1e3 / double(addresses.size());
    std::printf("%lld requests\n", static_cast<long long>(addresses.size()));
    std::printf("bare libcurl loop:     %8.1f us per request   (%.1f before, %.1f after the run)\n", bare, bareBefore,
                bareAfter);
    std::printf("submission run (FFA):  %8.1f us per request   (%.3fx the bare loop; run's CPU %.0f %% of wall)\n", run,
                run / bare, 100.0 * (view.cpuSecondsAtEnd - cpuBefore) / (double(view.ffaPhaseNs) / 1e9));
    std::printf("run with its history:  %8.1f us per request   (%.3fx the run without)\n", recorded, recorded / run);
    return 0;
}
