// One FFA phase with several pages out at once, for parallel_run.py, which serves the pages on
// loopback and compares the figures of different connection counts over the same list.
//
//   parallel_run FILE CONNECTIONS TIMEOUT_MS [--count-sockets]
//
// Posts to every address of FILE (one a line) through the real submission run, without pauses
// or history, each request bounded by TIMEOUT_MS; the search-engine request goes to the host of
// the first address. Prints one line: wall and CPU milliseconds, accepted and failed pages, and
// with --count-sockets the sockets the process held before the run, and the most it held at
// once in the first and the last tenth of the pages (counted whenever a page starts or ends, so
// nothing else wakes it). quiet_ms and quiet_cpu_ms measure the wait alone: from the moment
// the request last sent has left while nothing has ended yet, to the first end.
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

class HeadlessView : public SubmissionView
{
public:
    SiteDetails siteDetails() const override { return {}; }
    void setCaption(const QString &) override {}
    void setRunning(bool) override {}
    void setStatusText(const QString &) override {}
    void setProgress(qsizetype, qsizetype) override {}
    void showMessage(const QString &) override {}
    void showSummary(qsizetype) override {}
};

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

int openSockets()
{
    int sockets = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(name)).contains(QLatin1String("socket:")))
            ++sockets;
    }
    return sockets;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: parallel_run FILE CONNECTIONS TIMEOUT_MS [--count-sockets]\n");
        return 2;
    }
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(args[1]));
    const QStringList addresses = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int connections = args[2].toInt();
    const bool countSockets = args.contains(QStringLiteral("--count-sockets"));

    QTemporaryDir home;
    const DataLocations locations = DataLocations::inFolder(home.path());
    QFile endpoints(locations.endpointsFiles.first());
    if (!endpoints.open(QIODevice::WriteOnly)
        || endpoints.write("SubmissionHost=" + QUrl(addresses.first()).authority().toUtf8() + "\n") <= 0)
        qFatal("cannot write the endpoints");
    endpoints.close();

    HeadlessView view;
    SubmissionRun run(view, locations);
    run.setPauseInterval(std::chrono::milliseconds(0));
    run.setConnections(connections);
    run.Inet1().setFinerTimeout(std::chrono::milliseconds(args[3].toInt()));

    qint64 accepted = 0;
    qint64 failed = 0;
    qint64 finished = 0;
    const qint64 tenth = std::max<qint64>(1, addresses.size() / 10);
    int mostEarly = 0;
    int mostLate = 0;
    const auto sample = [&] {
        if (!countSockets)
            return;
        if (finished < tenth)
            mostEarly = std::max(mostEarly, openSockets());
        else if (finished >= addresses.size() - tenth)
            mostLate = std::max(mostLate, openSockets());
    };
    // The last request sent before the first answer, and the first answer.
    QElapsedTimer quietClock;
    double quietCpuStart = 0;
    double quietMs = 0;
    double quietCpuMs = 0;
    QObject::connect(&run.Inet1(), &Inet::requestStateChanged, [&](qint64, int state) {
        if (state == icRequestSent && finished == 0) {
            quietClock.start();
            quietCpuStart = cpuMs();
        }
    });
    QObject::connect(&run, &SubmissionRun::targetStarted, [&](qsizetype) { sample(); });
    QObject::connect(&run, &SubmissionRun::targetFinished,
                     [&](qsizetype, const QString &, const TransferOutcome &outcome) {
                         sample();
                         if (finished == 0 && quietClock.isValid()) {
                             quietMs = double(quietClock.nsecsElapsed()) / 1e6;
                             quietCpuMs = cpuMs() - quietCpuStart;
                         }
                         ++finished;
                         if (outcome.state == 12 && outcome.httpStatus / 100 == 2)
                             ++accepted;
                         else
                             ++failed;
                     });
    QObject::connect(&run, &SubmissionRun::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // None: each transfer component makes its multi handle, with a socket pair to wake itself,
    // at its first request.
    const int socketsBefore = countSockets ? openSockets() : 0;

    QElapsedTimer wall;
    const double cpuBefore = cpuMs();
    wall.start();
    run.start(view.siteDetails(), EngineList::fromAddresses(addresses),
              TransferSettings{.timeoutSeconds = 30, .proxy = {}});
    app.exec();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    std::printf("wall_ms=%.0f cpu_ms=%.0f accepted=%lld failed=%lld quiet_ms=%.0f quiet_cpu_ms=%.2f", wallMs,
                cpuMs() - cpuBefore, static_cast<long long>(accepted), static_cast<long long>(failed), quietMs,
                quietCpuMs);
    if (countSockets)
        std::printf(" sockets_before=%d sockets_first_tenth=%d sockets_last_tenth=%d", socketsBefore, mostEarly,
                    mostLate);
    std::printf("\n");
    return 0;
}
