/*
 * Checks what the history file holds when several writers share it or a run ends badly. Some tests
 * start a helper process that writes rows, then kill it or write beside it; the others use
 * recorders, ledgers or writers inside this process. Apart from the interleaving test, results are
 * read back with plain SQL, so the stored words themselves are compared. Opening the history turns
 * a dead process's running run into an interrupted one, so the state a kill leaves behind has to
 * be read before openHistory is called again.
 */
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include "core/history/AnnouncementLedger.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/HistoryTime.h"
#include "core/history/HistoryWriter.h"
#include "core/history/RunHistory.h"
#include "core/history/RunLedger.h"
#include "core/history/RunRecorder.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// The helper run in another process: "run <id>" once, then "written <rows>" per batch.
class LedgerChild
{
public:
    // The output handler is connected before the process starts, so the first line, which carries
    // the run id, cannot be missed. The child's error output goes straight to the test's own.
    explicit LedgerChild(const QString &historyPath)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            // One signal can bring several lines or half of one. canReadLine leaves an unfinished
            // line in the buffer until its newline has come.
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("run "))
                    runId = line.mid(4).toLongLong();
                else if (line.startsWith("written ")) {
                    // The number replaces the previous one and is not added to it, so written
                    // holds the figure of the latest batch while batches counts the lines.
                    written = line.mid(8).toLongLong();
                    ++batches;
                }
            }
        });
        m_process.start(QStringLiteral(HISTORY_LEDGER_CHILD), {historyPath});
    }
    // A failed ASSERT leaves the test early with the child still writing. Killing it and waiting
    // here keeps it from outliving its test.
    ~LedgerChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    LedgerChild(const LedgerChild &) = delete;
    LedgerChild &operator=(const LedgerChild &) = delete;

    // SIGKILL by the child's own id: no flush, no ending, as a crash or a power cut.
    void killHard()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        // Waiting also reaps the child. Until then its process id would still exist, and the dead
        // run could pass for a live one at the next opening.
        m_process.waitForFinished();
    }
    // A child that is still starting counts as running, so waits that also watch this give up only
    // when it failed to start or has ended.
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    qint64 runId = 0;
    qint64 written = 0;
    int batches = 0;

private:
    QProcess m_process;
};

class HistoryProcessesTest : public HistoryFixture
{
};

TEST_F(HistoryProcessesTest, ARunKilledMidWayBecomesInterruptedAndKeepsItsRows)
{
    LedgerChild child(historyPath());
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return child.batches >= 2 || !child.isRunning(); }, std::chrono::seconds(20)))
        << "the child wrote no rows";
    // killHard needs a live child: processId is 0 once it has ended, and a signal sent to 0 goes
    // to the test's own process group.
    ASSERT_TRUE(child.isRunning());
    // A reader in this process sees the live run's rows and leaves it running.
    {
        auto reader = openHistory();
        ASSERT_TRUE(reader);
        const auto run = RunHistory(reader).run(child.runId);
        ASSERT_TRUE(run && run->has_value());
        EXPECT_EQ((*run)->outcome, RunOutcome::Running);
        EXPECT_GE(RunHistory(reader).lastPositionTried(child.runId).value(), 1);
    }
    // The child may commit more rows between its last line read and the kill, so the table is
    // later checked for at least this many, not exactly this many.
    const qint64 reported = child.written;
    child.killHard();

    {
        // Plain SQL reads the file without the history's own opening, which shows that the kill
        // left the run as running and that openHistory makes the change.
        const PlainSql before(historyPath());
        EXPECT_EQ(before.value(QStringLiteral("SELECT outcome FROM runs WHERE id = ?"), {child.runId}).toString(),
                  "running");
    }
    auto reopened = openHistory();
    ASSERT_TRUE(reopened);
    const PlainSql sql(historyPath());
    const QVariantMap run = sql.rows(QStringLiteral("SELECT * FROM runs WHERE id = ?"), {child.runId}).value(0);
    EXPECT_EQ(run.value("outcome").toString(), "interrupted");
    EXPECT_EQ(run.value("front_end").toString(), "command line");
    // Every batch the child saw committed is there, whole: positions 1..n without a gap, and
    // the counts match the rows.
    const qint64 rows = sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {child.runId})
                            .toLongLong();
    EXPECT_GE(rows, reported);
    // Positions are unique within a run, so the highest equals the count only without gaps: rows
    // 1, 2 and 4 would give 4 against 3.
    EXPECT_EQ(
        sql.value(QStringLiteral("SELECT MAX(position) FROM targets WHERE run_id = ?"), {child.runId}).toLongLong(),
        rows);
    EXPECT_EQ(run.value("accepted").toLongLong(), rows);
    // ended_at is the start of the last row written.
    EXPECT_EQ(run.value("ended_at").toString(),
              sql.value(QStringLiteral("SELECT started_at FROM targets WHERE run_id = ? AND position = ?"),
                        {child.runId, rows})
                  .toString());
}

TEST_F(HistoryProcessesTest, AnEndedRunIsNotInterruptedByALaterOpening)
{
    {
        RunRecorder recorder(historyPath());
        ASSERT_TRUE(recorder.beginRun(siteRun(1)));
        recorder.recordTarget(completed(1, 200));
        recorder.endRun(RunOutcome::Stopped);
    }
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("SELECT outcome FROM runs")).toString(), "stopped");
}

TEST_F(HistoryProcessesTest, ARecorderDroppedBeforeItsRunEndedKeepsTheRowsAsInterrupted)
{
    {
        RunRecorder recorder(historyPath());
        ASSERT_TRUE(recorder.beginRun(siteRun(3)));
        recorder.recordTarget(completed(1, 200));
        recorder.recordTarget(completed(2, 500));
    }
    // No openHistory comes between the recorder's end and this read, so the interrupted outcome
    // must have been written as the recorder was destroyed.
    const PlainSql sql(historyPath());
    const QVariantMap run = sql.rows(QStringLiteral("SELECT * FROM runs")).value(0);
    EXPECT_EQ(run.value("outcome").toString(), "interrupted");
    // Status 200 counts as accepted and 500 as refused. The third page was never tried and appears
    // in neither count.
    EXPECT_EQ(run.value("accepted").toInt(), 1);
    EXPECT_EQ(run.value("refused").toInt(), 1);
    EXPECT_FALSE(run.value("ended_at").isNull());
}

TEST_F(HistoryProcessesTest, TwoProcessesWriteAtOnce)
{
    LedgerChild child(historyPath());
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return child.batches > 0 || !child.isRunning(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(child.isRunning());

    RunRecorder recorder(historyPath());
    QStringList unavailable;
    QObject::connect(&recorder, &RunRecorder::historyUnavailable,
                     [&](const QString &reason) { unavailable.append(reason); });
    qint64 ownRows = 0;
    QObject::connect(&recorder, &RunRecorder::targetsWritten, [&](qint64, qint64 rows) { ownRows = rows; });
    recorder.setFlushInterval(std::chrono::milliseconds(100));
    const auto runId = recorder.beginRun(siteRun(2000));
    ASSERT_TRUE(runId);
    // The child has been writing since before this run began, so its progress is measured from
    // here.
    const int childBatchesAtStart = child.batches;
    qint64 position = 0;
    // Both write batches until each has seen several of the other's go by.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            // Each poll adds 20 rows, so at least ten polls are needed before 200 can be reported,
            // and this side keeps writing while it waits for the child.
            for (int step = 0; step < 20; ++step)
                recorder.recordTarget(completed(++position, 200));
            return ownRows >= 200 && child.batches >= childBatchesAtStart + 3;
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(child.isRunning());
    recorder.endRun(RunOutcome::Completed);
    EXPECT_TRUE(unavailable.isEmpty()) << unavailable.join('\n').toStdString();

    const PlainSql sql(historyPath());
    // position counts every row handed over, including those still queued when the wait ended, so
    // endRun must have written the rest.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {*runId}).toLongLong(),
              position);
    EXPECT_GE(sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {child.runId}).toLongLong(),
              child.written);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT outcome FROM runs WHERE id = ?"), {child.runId}).toString(), "running");
}

TEST_F(HistoryProcessesTest, TwoConnectionsInOneProcessInterleave)
{
    RunLedger first(openHistory());
    RunLedger second(openHistory());
    const auto a = first.beginRun(siteRun(100));
    const auto b = second.beginRun(siteRun(100));
    ASSERT_TRUE(a && b);
    for (int position = 1; position <= 100; ++position) {
        // The two connections take turns on every row. Neither may keep the database locked
        // between calls, or the other's append would return a failure instead of nullopt.
        ASSERT_EQ(first.appendTargets(*a, {completed(position, 200)}), std::nullopt);
        ASSERT_EQ(second.appendTargets(*b, {completed(position, 404)}), std::nullopt);
    }
    const auto runs = RunHistory(openHistory()).runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2);
    // Runs come newest first: index 0 is the second ledger's run with its 404 answers, index 1 the
    // first ledger's with 200.
    EXPECT_EQ(runs->at(0).refused, 100);
    EXPECT_EQ(runs->at(1).accepted, 100);
}

// An announcement whose answers pile up (a slow disk, a quick service) writes them in turns,
// with a pause between, so another writer (another announcement, another process) never waits
// past its busy time-out and loses what it had to record.
TEST_F(HistoryProcessesTest, AWriterWithABacklogOfJobsLetsAnotherWriterIn)
{
    HistoryWriter busy(historyPath(), [] {});
    AnnouncementStart start;
    start.addresses = 1;
    const auto opening = [&start](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, start); };
    ASSERT_TRUE(busy.begin(opening));
    // Together far longer than the other writer's busy time-out.
    const auto slowJob = [](const QSqlDatabase &) -> Failure {
        // Each job takes a fifth of the time-out, so eight take 1.6 times as long as the other
        // writer is ready to wait. Holding the database for the whole backlog would make its begin
        // fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(HistoryDatabase::BusyTimeoutMs / 5));
        return std::nullopt;
    };
    for (int job = 0; job < 8; ++job)
        busy.post(slowJob);
    // Gives the busy writer time to be inside its backlog before the other one asks for the
    // database.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    HistoryWriter other(historyPath(), [] {});
    const auto begun = other.begin(opening);
    ASSERT_TRUE(begun) << begun.error().toStdString();
    other.post([id = begun.value()](const QSqlDatabase &database) {
        return AnnouncementLedger::end(database, id, RunOutcome::Completed);
    });
    // Posted jobs run later, so a failure can be looked for only once the writer is idle.
    ASSERT_TRUE(other.waitUntilIdle(std::chrono::seconds(30)));
    EXPECT_FALSE(other.takeReports().failure);
    ASSERT_TRUE(busy.waitUntilIdle(std::chrono::seconds(30)));
    EXPECT_FALSE(busy.takeReports().failure);
    EXPECT_EQ(PlainSql(historyPath())
                  .value(QStringLiteral("SELECT outcome FROM indexnow_announcements WHERE id = ?"), {begun.value()}),
              "completed");
}

} // namespace
