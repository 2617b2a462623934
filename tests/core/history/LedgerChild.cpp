// A run that never ends, for the tests of killed runs and of two processes at once: it opens
// the history given as its argument, begins a run, records a target every few milliseconds,
// and prints "run <id>" once and "written <rows>" after each batch, until it is killed.
#include "core/history/RunRecorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_ledger_child HISTORY_FILE\n");
        return 2;
    }
    RunRecorder recorder(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&recorder, &RunRecorder::historyUnavailable, [](const QString &reason) {
        std::fprintf(stderr, "unavailable %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    QObject::connect(&recorder, &RunRecorder::targetsWritten, [](qint64, qint64 rows) {
        std::printf("written %lld\n", static_cast<long long>(rows));
        std::fflush(stdout);
    });
    RunStart start;
    start.frontEnd = FrontEnd::CommandLine;
    start.title = QStringLiteral("Child run");
    start.url = QStringLiteral("http://child.example/");
    start.pages = 1000000;
    const auto runId = recorder.beginRun(start);
    if (!runId)
        return 1;
    std::printf("run %lld\n", static_cast<long long>(*runId));
    std::fflush(stdout);

    qint64 position = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        TargetRecord target;
        target.position = ++position;
        target.address = QStringLiteral("http://127.0.0.1/ffa/%1").arg(position);
        target.state = 12;
        target.httpStatus = 200;
        target.startedAt = QDateTime::currentDateTimeUtc();
        recorder.recordTarget(target);
    });
    pace.start(2);
    return app.exec();
}
