// Memory and start-up time of a submission run over an engine database of a million entries:
// the real controller reads lot.vl, posts to a server on loopback in the same process, and STOP!
// ends the run after a few requests. Prints the file's size beside the list's own bytes and
// the process's resident memory, with the same entries held as a QStringList as the anchor.
#include "core/enginelist/EngineList.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "sandbox/SandboxServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// main writes the database and an endpoints.conf into a temporary home, then lets a SubmissionRun
// work on them with StoppingView as its view. The view does the measuring from inside the
// controller's callbacks: it notes the first request, reads the memory and calls Stop() at the
// chosen progress, and notes when the run goes idle. Afterwards the same file is loaded as an
// EngineList and copied into a QStringList, with a memory reading around each step. These come
// last because the peak never falls, so they would otherwise hide the run's own growth.
constexpr qsizetype Entries = 1'000'000;
constexpr int RequestsBeforeStop = 20;

// The peak is the highest value since the process began; the other three are current values and
// can fall again. Anonymous memory is mainly heap, file-backed memory comes from mapped files.
struct Memory {
    double peakMiB = 0;
    double residentMiB = 0;
    double anonymousMiB = 0;
    double fileMiB = 0;
};

// The kernel's own account of this process, in MiB.
Memory memoryNow()
{
    // A field whose line is absent from the status file stays 0.
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Takes the number after the colon: stod skips the blanks before it and stops at the unit,
        // so "VmRSS:   2048 kB" becomes 2048 / 1024 = 2 MiB.
        const auto value = [&line] { return std::stod(line.substr(line.find(':') + 1)) / 1024.0; };
        if (line.rfind("VmHWM:", 0) == 0)
            memory.peakMiB = value();
        else if (line.rfind("VmRSS:", 0) == 0)
            memory.residentMiB = value();
        else if (line.rfind("RssAnon:", 0) == 0)
            memory.anonymousMiB = value();
        else if (line.rfind("RssFile:", 0) == 0)
            memory.fileMiB = value();
    }
    return memory;
}

void print(const char *when, const Memory &memory)
{
    std::printf("  %-34s peak %7.1f MiB  resident %7.1f MiB (anonymous %7.1f, file-backed %7.1f)\n", when,
                memory.peakMiB, memory.residentMiB, memory.anonymousMiB, memory.fileMiB);
}

class StoppingView : public SubmissionView
{
public:
    // Takes a reference to the caller's pointer because view and controller need each other: the
    // controller's constructor wants the view, so the pointer is filled in only afterwards. It
    // must be set before the progress reaches the stopping point.
    explicit StoppingView(SubmissionRun *&run)
        : m_run(run)
    {
    }

    QElapsedTimer clock;
    // Nanoseconds on the clock above; -1 means that the event has not happened yet.
    qint64 firstRequestNs = -1;
    qint64 stopNs = -1;
    qint64 idleNs = -1;
    Memory atStop;
    qsizetype progress = 0;
    QStringList messages;

    SiteDetails siteDetails() const override
    {
        SiteDetails details;
        details.title = "Benchmark Site";
        details.url = "http://bench.test/";
        details.email = "bench@bench.test";
        details.category = "Computers";
        details.description = "A million FFA pages";
        return details;
    }
    void setCaption(const QString &) override {}
    void setRunning(bool running) override
    {
        // A call that arrives before main has started the clock is ignored, as there is no time to
        // read yet.
        if (!running && clock.isValid())
            idleNs = clock.nsecsElapsed();
    }
    void setStatusText(const QString &text) override
    {
        // The first request is recognised by the wording of the status text. If the controller's
        // text changes, this must change with it, or the time stays at -1.
        if (firstRequestNs < 0 && text.startsWith(QLatin1String("sending a request to ")))
            firstRequestNs = clock.nsecsElapsed();
    }
    void setProgress(qsizetype value, qsizetype) override
    {
        progress = value;
        // The second condition makes the stop happen once, even if the same progress is reported
        // again. The time is taken before the memory is read, so reading it counts towards the
        // time from STOP! to idle; the memory is read before Stop() so that it shows the run still
        // at work.
        if (value == RequestsBeforeStop && stopNs < 0) {
            stopNs = clock.nsecsElapsed();
            atStop = memoryNow();
            m_run->Stop();
        }
    }
    void showMessage(const QString &text) override { messages.append(text); }
    void showSummary(qsizetype) override {}

private:
    SubmissionRun *&m_run;
};

// Written a slice at a time, so that making the file leaves no trace in the peak.
qint64 writeDatabase(const QString &path, const std::string &base)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray slice;
    for (qsizetype entry = 0; entry < Entries; ++entry) {
        // The page number cycles through 1 to 25 and the query keeps each address distinct: entry
        // 26 becomes /ffa/2/links.cgi?entry=26.
        slice += QByteArray::fromStdString(base) + "/ffa/" + QByteArray::number(entry % 25 + 1)
                 + "/links.cgi?entry=" + QByteArray::number(entry) + "\r\n";
        // The slice goes out once it passes 64 KiB; the last entry forces out whatever is left,
        // which would otherwise be lost.
        if (slice.size() > 64 * 1024 || entry + 1 == Entries) {
            file.write(slice);
            slice.clear();
        }
    }
    return file.size();
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared first and so destroyed last: the folder outlives the server and the controller that
    // use it.
    QTemporaryDir home;
    QCoreApplication app(argc, argv);
    SandboxServer server;
    if (!server.start())
        qFatal("cannot start the loopback server");
    QDir().mkpath(home.path() + QStringLiteral("/config/velocast3"));
    QFile endpoints(home.path() + QStringLiteral("/config/velocast3/endpoints.conf"));
    if (!endpoints.open(QIODevice::WriteOnly))
        qFatal("cannot write endpoints.conf");
    // The port is known only once the server has started, so this file cannot be written earlier.
    endpoints.write("SubmissionHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
    // Closing flushes the line to disk before the controller is built.
    endpoints.close();

    const DataLocations locations = DataLocations::forUser({home.path() + QStringLiteral("/config")},
                                                           home.path() + QStringLiteral("/data"));
    const double fileMiB = double(writeDatabase(locations.liveFile, server.baseUrl())) / (1024.0 * 1024.0);
    std::printf("A run over %lld entries (lot.vl of %.1f MiB), stopped after %d requests\n",
                static_cast<long long>(Entries), fileMiB, RequestsBeforeStop);
    // Read after the database has been written, so that the growth printed below starts from here.
    const Memory before = memoryNow();
    print("before the run", before);

    SubmissionRun *run = nullptr;
    StoppingView view(run);
    SubmissionRun controller(view, locations);
    run = &controller;
    // No pause between requests, so the times hold the run's work and not its waiting.
    controller.setPauseInterval(std::chrono::milliseconds(0));
    // Started just before Submit(), so the time to the first request includes what the run does to
    // prepare.
    view.clock.start();
    controller.Submit();
    // Bounded: the run stops after a few requests, each bounded by the time-out of 30 s.
    while (controller.isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const Memory after = memoryNow();
    print("at STOP!", view.atStop);
    print("after the run", after);
    // The run counts as stopped only if exactly these two messages came, in this order and letter
    // for letter, and the last progress is still 20. A further request reported after the stop
    // would fail the check.
    const bool stopped = view.messages
                             == QStringList({QStringLiteral("This might take a momment!"), QStringLiteral("Stoped")})
                         && view.progress == RequestsBeforeStop;
    std::printf("  Submit! to the first request: %.1f ms; STOP! to idle: %.1f ms%s\n",
                double(view.firstRequestNs) / 1e6, double(view.idleNs - view.stopNs) / 1e6,
                stopped ? "" : "  (the run did not stop as it should)");
    std::printf("  the run's peak growth: %.1f MiB for a %.1f MiB file\n", after.peakMiB - before.peakMiB, fileMiB);

    // The list on its own, and the anchor: the same entries as a list of strings.
    const Memory beforeList = memoryNow();
    const std::optional<EngineList> list = LoadEngineList(locations.liveFile);
    // A list of the wrong length would make the sizes below meaningless, so the program aborts.
    if (!list || list->size() != Entries)
        qFatal("the list does not hold every entry");
    const Memory withList = memoryNow();
    QStringList strings;
    // Room for all entries at once: growing step by step could leave spare capacity that would
    // count against the anchor.
    strings.reserve(list->size());
    for (qsizetype i = 0; i < list->size(); ++i)
        strings.append(list->at(i));
    const Memory withStrings = memoryNow();
    // The ratio compares the list with its file: 60 MiB held for a file of 50 MiB would print as
    // 1.20.
    std::printf("  EngineList: %.1f MiB of its own (%.2f bytes per file byte); resident +%.1f MiB "
                "(anonymous +%.1f, file-backed +%.1f)\n",
                double(list->memoryUsed()) / (1024.0 * 1024.0),
                double(list->memoryUsed()) / (fileMiB * 1024.0 * 1024.0), withList.residentMiB - beforeList.residentMiB,
                withList.anonymousMiB - beforeList.anonymousMiB, withList.fileMiB - beforeList.fileMiB);
    // The EngineList is still alive here and part of both readings, so the difference is the
    // strings' alone.
    std::printf("  anchor, the same entries as a QStringList: resident +%.1f MiB\n",
                withStrings.residentMiB - withList.residentMiB);
    // Only the stop decides the exit code; the memory and time figures are printed without a
    // bound.
    return stopped ? 0 : 1;
}
