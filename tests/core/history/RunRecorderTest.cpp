#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include "core/history/RunRecorder.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>

namespace {

class RunRecorderTest : public HistoryFixture
{
};

TEST_F(RunRecorderTest, RowsReachTheFileInTheBackgroundAndTheReportsComeOnTheRecordersThread)
{
    std::optional<qint64> runId;
    QList<qint64> written;
    QList<QThread *> reportedOn;
    {
        RunRecorder recorder(historyPath());
        QObject::connect(&recorder, &RunRecorder::targetsWritten, [&](qint64 id, qint64 rows) {
            EXPECT_EQ(id, runId.value_or(-1));
            written.append(rows);
            reportedOn.append(QThread::currentThread());
        });
        QStringList unavailable;
        QObject::connect(&recorder, &RunRecorder::historyUnavailable,
                         [&](const QString &reason) { unavailable.append(reason); });
        runId = recorder.beginRun(siteRun(3));
        ASSERT_TRUE(runId);
        recorder.recordTarget(completed(1, 200));
        recorder.recordTarget(failed(2, QStringLiteral("Connection refused")));
        recorder.flush();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !written.isEmpty(); }));
        EXPECT_EQ(written, QList<qint64>{2});
        {
            const PlainSql sql(historyPath());
            EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {*runId}).toInt(), 2);
        }

        recorder.recordTarget(completed(3, 404));
        recorder.endRun(RunOutcome::Completed);
        // The last batch is in the file, and reported, once endRun returns.
        EXPECT_EQ(written, QList<qint64>({2, 3}));
        // The answer of the search engines comes after the run's end.
        recorder.recordSearchEngines(200, QString());
        EXPECT_TRUE(unavailable.isEmpty()) << unavailable.join('\n').toStdString();
    }
    for (QThread *thread : reportedOn)
        EXPECT_EQ(thread, QThread::currentThread());

    const PlainSql sql(historyPath());
    const QVariantMap run = sql.rows(QStringLiteral("SELECT * FROM runs WHERE id = ?"), {*runId}).value(0);
    EXPECT_EQ(run.value("outcome").toString(), "completed");
    EXPECT_EQ(run.value("accepted").toInt(), 1);
    EXPECT_EQ(run.value("refused").toInt(), 1);
    EXPECT_EQ(run.value("failed").toInt(), 1);
    EXPECT_EQ(run.value("search_engines_status").toInt(), 200);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {*runId}).toInt(), 3);
}

// Another program keeps the file locked past the busy time-out when the run ends: the run
// still ends, without waiting on, hears it once, and learns how many rows the history lacks.
TEST_F(RunRecorderTest, AnEndWhileAnotherWriterHoldsTheFileIsReportedOnce)
{
    RunRecorder recorder(historyPath());
    QStringList unavailable;
    QList<qint64> unrecorded;
    QObject::connect(&recorder, &RunRecorder::historyUnavailable,
                     [&](const QString &reason) { unavailable.append(reason); });
    QObject::connect(&recorder, &RunRecorder::targetsUnrecorded, [&](qint64, qint64 rows) { unrecorded.append(rows); });
    const auto runId = recorder.beginRun(siteRun(2));
    ASSERT_TRUE(runId);
    recorder.recordTarget(completed(1, 200));
    recorder.recordTarget(completed(2, 200));

    const PlainSql locker(historyPath());
    locker.rows(QStringLiteral("BEGIN IMMEDIATE"));
    recorder.endRun(RunOutcome::Completed);
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_TRUE(unavailable.constFirst().contains(QLatin1String("locked"))) << unavailable.constFirst().toStdString();
    EXPECT_EQ(unrecorded, QList<qint64>{2});
    locker.rows(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(locker.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {*runId}).toInt(), 0);
}

// Windows closed mid-run, each while its recorder's last batch is still being written: every
// row handed over stays, each run is interrupted, and no report reaches a recorder that is gone.
TEST_F(RunRecorderTest, RecordersDroppedWhileWritingKeepEveryRow)
{
    QList<qint64> runIds;
    for (int run = 0; run < 5; ++run) {
        RunRecorder recorder(historyPath());
        QObject::connect(&recorder, &RunRecorder::historyUnavailable,
                         [](const QString &reason) { ADD_FAILURE() << reason.toStdString(); });
        const auto runId = recorder.beginRun(siteRun(1000));
        ASSERT_TRUE(runId);
        runIds.append(*runId);
        for (int position = 1; position <= 1000; ++position) {
            recorder.recordTarget(completed(position, position % 4 ? 200 : 500));
            if (position == 500)
                recorder.flush();
        }
    }
    // Reports posted for the recorders that are gone must not arrive.
    QCoreApplication::processEvents();

    const PlainSql sql(historyPath());
    for (const qint64 runId : runIds) {
        SCOPED_TRACE(runId);
        const QVariantMap run = sql.rows(QStringLiteral("SELECT * FROM runs WHERE id = ?"), {runId}).value(0);
        EXPECT_EQ(run.value("outcome").toString(), "interrupted");
        EXPECT_EQ(run.value("accepted").toInt(), 750);
        EXPECT_EQ(run.value("refused").toInt(), 250);
        EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {runId}).toInt(), 1000);
    }
}

} // namespace
