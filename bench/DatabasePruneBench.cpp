// Pruning a 1,000,000-entry engine database against a run history of 1,000,000 targets: three
// runs of a third of the pages each, where every tenth page failed in all three. What a person
// waits for is opening the versions (lot.vl unchanged: its size and time are checked, no
// more), making the plan (the history's query and the walk over lot.vl) and applying it
// (writing lot.vl and its kept copy, with the change counted against the version before).
#include "core/history/RunLedger.h"
#include "core/storage/SafeFile.h"
#include "core/versions/DatabaseStore.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

namespace {

constexpr qint64 Entries = 1'000'000;
constexpr int Runs = 3;
constexpr qint64 TargetsPerRun = (Entries + Runs - 1) / Runs;

QString address(qint64 entry)
{
    return QStringLiteral("http://127.0.%1.%2:8480/ffa/%3/links.cgi")
        .arg(entry / 250 % 250)
        .arg(entry % 250 + 1)
        .arg(entry);
}

void check(const Failure &refused)
{
    if (refused) {
        std::fprintf(stderr, "%s\n", qPrintable(*refused));
        std::abort();
    }
}

template<typename T> T take(Result<T> result)
{
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error()));
        std::abort();
    }
    return std::move(result.value());
}

QByteArray databaseText()
{
    QByteArray text;
    for (qint64 entry = 0; entry < Entries; ++entry)
        text += address(entry).toLatin1() + "\r\n";
    return text;
}

void recordHistory(const QString &path)
{
    RunLedger ledger(take(HistoryDatabase::open(path)));
    for (int run = 0; run < Runs; ++run) {
        RunStart start;
        start.frontEnd = FrontEnd::CommandLine;
        start.url = QStringLiteral("http://site.example/");
        start.pages = TargetsPerRun;
        const qint64 runId = take(ledger.beginRun(start));
        QList<TargetRecord> targets;
        targets.reserve(TargetsPerRun);
        for (qint64 position = 1; position <= TargetsPerRun; ++position) {
            TargetRecord target;
            target.position = position;
            target.address = address(position - 1);
            target.startedAt = QDateTime::currentDateTimeUtc();
            if (position % 10 == 0) {
                target.state = 11;
                target.error = QStringLiteral("Connection refused");
            } else {
                target.state = 12;
                target.httpStatus = 200;
            }
            targets.append(target);
        }
        check(ledger.appendTargets(runId, targets));
        check(ledger.endRun(runId, RunOutcome::Completed));
    }
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_PruneMillionEntries(benchmark::State &state)
{
    static QTemporaryDir folder;
    const DataLocations locations = DataLocations::inFolder(folder.path());
    static const QByteArray text = databaseText();
    static const bool prepared = [&] {
        recordHistory(locations.historyFile);
        return true;
    }();
    benchmark::DoNotOptimize(prepared);
    double openMs = 0;
    double planMs = 0;
    double applyMs = 0;
    qsizetype proposed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The unpruned database again, seen once so that the timed opening finds it known.
        check(SafeFile::write(locations.liveFile, text));
        take(DatabaseStore::open(locations));
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        DatabaseStore store = take(DatabaseStore::open(locations));
        openMs += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        const PrunePlan plan = take(store.prunePlan(3));
        planMs += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        take(store.applyPrune(plan));
        applyMs += millisecondsSince(start);
        proposed = plan.entries.size();
    }
    const double iterations = double(state.iterations());
    state.counters["open_ms"] = openMs / iterations;
    state.counters["plan_ms"] = planMs / iterations;
    state.counters["apply_ms"] = applyMs / iterations;
    state.counters["pages_pruned"] = double(proposed);
}
BENCHMARK(BM_PruneMillionEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
