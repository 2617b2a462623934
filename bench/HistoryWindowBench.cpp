// How fast the History window opens a run of a million targets: the window shown with the
// run selected and its first page of targets in the table, and the targets model alone
// showing the first page of all targets or of those not accepted. Runs on Qt's offscreen
// platform, with its history in a temporary folder.
#include "core/history/HistoryDatabase.h"
#include "core/history/RunHistory.h"
#include "core/history/RunRecorder.h"
#include "gui/history/HistoryWindow.h"
#include "gui/history/TargetsModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 Targets = 1'000'000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString historyPath()
{
    return folder().filePath(QStringLiteral("history.sqlite"));
}

// A run as a loopback run writes it: one target in ten refused, batches of a second's worth.
qint64 recordMillionTargetRun()
{
    static const qint64 runId = [] {
        RunRecorder recorder(historyPath());
        QObject::connect(&recorder, &RunRecorder::historyUnavailable, [](const QString &reason) {
            std::fprintf(stderr, "history unavailable: %s\n", qPrintable(reason));
            std::abort();
        });
        RunStart start;
        start.url = QStringLiteral("http://site.example/");
        start.pages = Targets;
        const auto id = recorder.beginRun(start);
        TargetRecord target;
        target.state = 12;
        target.startedAt = QDateTime::currentDateTimeUtc();
        target.nameLookupMs = 0.01;
        target.connectMs = 0.05;
        target.firstByteMs = 0.12;
        target.totalMs = 0.15;
        target.answerExcerpt = TargetRecord::excerptOf(QByteArray(1500, 'a'));
        for (qint64 position = 1; position <= Targets; ++position) {
            target.position = position;
            target.address = QStringLiteral("http://127.0.0.1:8480/ffa/%1/links.cgi").arg(position);
            target.httpStatus = position % 10 ? 200 : 404;
            recorder.recordTarget(target);
            if (position % 6667 == 0)
                recorder.flush();
        }
        recorder.endRun(RunOutcome::Completed);
        return id.value_or(0);
    }();
    return runId;
}

void BM_OpenWindowOnMillionTargetRun(benchmark::State &state)
{
    recordMillionTargetRun();
    for (auto _ : state) {
        auto *window = new HistoryWindow(DataLocations::inFolder(folder().path()));
        window->show();
        QCoreApplication::processEvents();
        const auto *table = window->findChild<QTableView *>(QStringLiteral("targetsTable"));
        if (table->model()->rowCount() != TargetsModel::PageSize)
            std::abort();
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindowOnMillionTargetRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPageOfMillionTargetRunInTheModel(benchmark::State &state)
{
    const qint64 runId = recordMillionTargetRun();
    auto opened = HistoryDatabase::open(historyPath());
    if (!opened)
        std::abort();
    const RunHistory history(opened.value());
    TargetsModel model;
    for (auto _ : state) {
        model.showRun(&history, runId, state.range(0) != 0);
        if (model.rowCount() != TargetsModel::PageSize)
            std::abort();
    }
}
BENCHMARK(BM_FirstPageOfMillionTargetRunInTheModel)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("only_not_accepted")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Scrolling on: the next page after the last of a hundred loaded, as far down as the
// view is likely to be when a person drags the scroll bar.
void BM_NextPageDeepInMillionTargetRun(benchmark::State &state)
{
    const qint64 runId = recordMillionTargetRun();
    auto opened = HistoryDatabase::open(historyPath());
    if (!opened)
        std::abort();
    const RunHistory history(opened.value());
    TargetsModel model;
    model.showRun(&history, runId, false);
    for (int page = 1; page < 100; ++page)
        model.fetchMore({});
    for (auto _ : state) {
        state.PauseTiming();
        model.showRun(&history, runId, false);
        for (int page = 1; page < 100; ++page)
            model.fetchMore({});
        state.ResumeTiming();
        model.fetchMore({});
    }
}
BENCHMARK(BM_NextPageDeepInMillionTargetRun)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
