// The run history's cost to a run and to the History window: recording 10,000 and 1,000,000
// targets through RunRecorder in batches of one second of a loopback run, and opening the
// first page of a 1,000,000-target run from a fresh connection.
//
// What a run feels is the CPU its own thread spends in recordTarget and the flush ticks
// (run_thread_us_per_target, against a loopback request of about 150 µs) and the longest
// time one flush tick holds that thread (longest_flush_ms); the whole time also counts the
// rows reaching the file at endRun, and longest_begin_run_ms what opening the history and
// recording the run's start keep the run waiting. The million-target run hands rows over far
// faster than a real run (about 6,700 a second), so there flush also waits for the writer.
#include "core/history/HistoryDatabase.h"
#include "core/history/RunHistory.h"
#include "core/history/RunRecorder.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// A loopback FFA request takes about 150 µs, so a second of a run is this many targets.
constexpr qint64 TargetsPerSecond = 6667;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

TargetRecord targetAt(qint64 position, const QString &excerpt)
{
    TargetRecord target;
    target.position = position;
    target.address = QStringLiteral("http://127.0.%1.%2:8480/ffa/%3/links.cgi")
                         .arg(position / 250 % 250)
                         .arg(position % 250 + 1)
                         .arg(position);
    target.state = 12;
    target.httpStatus = position % 10 ? 200 : 404;
    target.startedAt = QDateTime::currentDateTimeUtc();
    target.nameLookupMs = 0.01;
    target.connectMs = 0.05;
    target.firstByteMs = 0.12;
    target.totalMs = 0.15;
    target.bytesReceived = 1500;
    target.answerExcerpt = excerpt;
    return target;
}

// The targets a run hands over, made before the clock runs: their making is the run's work.
QList<TargetRecord> finishedTargets(qint64 count)
{
    const QString excerpt = TargetRecord::excerptOf(QByteArray(1500, 'a'));
    QList<TargetRecord> targets;
    targets.reserve(count);
    for (qint64 position = 1; position <= count; ++position)
        targets.append(targetAt(position, excerpt));
    return targets;
}

std::chrono::nanoseconds cpuTime(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// CPU time of the calling thread alone: the writing on another thread is not the run's cost.
std::chrono::nanoseconds threadCpuTime()
{
    return cpuTime(CLOCK_THREAD_CPUTIME_ID);
}

// What recording a run cost the run's own thread, and the whole process with the writing.
struct RunThreadCost {
    std::chrono::nanoseconds recording{0};
    std::chrono::nanoseconds longestFlush{0};
    std::chrono::nanoseconds process{0};
    std::chrono::nanoseconds longestBegin{0};
};

// Records a whole run into the history at path; the run's id.
qint64 recordRun(const QString &path, const QList<TargetRecord> &targets, RunThreadCost *cost = nullptr)
{
    RunRecorder recorder(path);
    QObject::connect(&recorder, &RunRecorder::historyUnavailable, [](const QString &reason) {
        std::fprintf(stderr, "history unavailable: %s\n", qPrintable(reason));
        std::abort();
    });
    RunStart start;
    start.url = QStringLiteral("http://site.example/");
    start.pages = targets.size();
    const auto processBefore = cpuTime(CLOCK_PROCESS_CPUTIME_ID);
    const auto beginStart = std::chrono::steady_clock::now();
    const auto runId = recorder.beginRun(start);
    const auto beginTime = std::chrono::steady_clock::now() - beginStart;
    const auto cpuBefore = threadCpuTime();
    std::chrono::nanoseconds longestFlush{0};
    for (const TargetRecord &target : targets) {
        recorder.recordTarget(target);
        if (target.position % TargetsPerSecond == 0) {
            const auto flushStart = std::chrono::steady_clock::now();
            recorder.flush();
            longestFlush = std::max<std::chrono::nanoseconds>(longestFlush,
                                                              std::chrono::steady_clock::now() - flushStart);
        }
    }
    if (cost) {
        cost->recording += threadCpuTime() - cpuBefore;
        cost->longestFlush = std::max(cost->longestFlush, longestFlush);
        cost->longestBegin = std::max<std::chrono::nanoseconds>(cost->longestBegin, beginTime);
    }
    recorder.endRun(RunOutcome::Completed);
    if (cost)
        cost->process += cpuTime(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    return runId.value_or(0);
}

void removeHistory(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void BM_RecordRun(benchmark::State &state)
{
    const QString path = folder().filePath(QStringLiteral("record.sqlite"));
    const QList<TargetRecord> targets = finishedTargets(state.range(0));
    RunThreadCost cost;
    for (auto _ : state) {
        state.PauseTiming();
        removeHistory(path);
        state.ResumeTiming();
        recordRun(path, targets, &cost);
    }
    const double recorded = double(state.range(0)) * double(state.iterations());
    state.counters["us_per_target"] = benchmark::Counter(
        recorded, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    const double runThreadUs = std::chrono::duration<double, std::micro>(cost.recording).count() / recorded;
    state.counters["run_thread_us_per_target"] = runThreadUs;
    // Share of a run of loopback requests (about 150 µs each) that recording takes.
    state.counters["run_thread_share_pct"] = 100.0 * runThreadUs / (runThreadUs + 150.0);
    state.counters["process_cpu_us_per_target"] = std::chrono::duration<double, std::micro>(cost.process).count()
                                                  / recorded;
    state.counters["longest_flush_ms"] = std::chrono::duration<double, std::milli>(cost.longestFlush).count();
    state.counters["longest_begin_run_ms"] = std::chrono::duration<double, std::milli>(cost.longestBegin).count();
    removeHistory(path);
}
BENCHMARK(BM_RecordRun)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordRun)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OpenFirstPageOfMillionTargetRun(benchmark::State &state)
{
    const QString path = folder().filePath(QStringLiteral("million.sqlite"));
    static const qint64 runId = recordRun(path, finishedTargets(1'000'000));
    for (auto _ : state) {
        auto opened = HistoryDatabase::open(path);
        if (!opened)
            std::abort();
        const RunHistory history(opened.value());
        const auto runs = history.runs(100);
        const auto page = history.targets(runId, {0, 200, state.range(0) != 0});
        benchmark::DoNotOptimize(runs);
        if (!page || page->isEmpty())
            std::abort();
    }
}
BENCHMARK(BM_OpenFirstPageOfMillionTargetRun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("only_not_accepted")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
