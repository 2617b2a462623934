/*
 * Checks that a run goes on when its history cannot be written, and that the user is told once,
 * with the reason. One test breaks the history's place before the run begins, in three ways; the
 * other lets the run start well and then limits how far files can grow. Reports gathers the
 * recorder's signals, and the tests compare their number and text with what is left on disk.
 */
#include "support/HistoryFixture.h"

#include "core/base/ApplicationInfo.h"
#include "core/history/RunHistory.h"
#include "core/history/RunRecorder.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What a recorder reported, as the window would receive it.
struct Reports {
    // The connected lambdas hold this object's address, so it is made in place beside its recorder
    // and must not be copied.
    explicit Reports(RunRecorder &recorder)
    {
        QObject::connect(&recorder, &RunRecorder::historyUnavailable,
                         [this](const QString &reason) { unavailable.append(reason); });
        QObject::connect(&recorder, &RunRecorder::targetsWritten,
                         [this](qint64, qint64 rows) { written.append(rows); });
    }
    QStringList unavailable;
    QList<qint64> written;
};

class HistoryUnavailableTest : public HistoryFixture
{
protected:
    static QByteArray readFile(const QString &path)
    {
        // A file that cannot be opened reads as empty bytes, not as a failure, so a file with
        // content that gets lost still shows up as a difference.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A run that cannot keep its history: every call returns, nothing throws, one report.
void recordAWholeRun(RunRecorder &recorder)
{
    RunStart start;
    start.url = QStringLiteral("http://site.example/");
    start.pages = 3;
    // No run id comes back, and the calls below are made all the same, as a caller that ignores
    // the missing history would make them.
    EXPECT_FALSE(recorder.beginRun(start).has_value());
    for (int position = 1; position <= 3; ++position) {
        TargetRecord target;
        target.position = position;
        target.address = QStringLiteral("http://ffa.example/");
        target.state = 12;
        target.httpStatus = 200;
        recorder.recordTarget(target);
    }
    recorder.flush();
    recorder.endRun(RunOutcome::Completed);
    recorder.recordSearchEngines(200, QString());
}

// Each fault is one that stops root too, since the tests run as root: root ignores folder
// permissions, so a read-only folder would not fail.
struct Fault {
    const char *name;
    // Breaks the history's place and returns the files that must stay as they were.
    std::function<QStringList(const QString &historyPath)> arrange;
    const char *reasonContains;
};

const Fault faults[] = {
    {"garbage in place of the database",
     [](const QString &historyPath) {
         // The bytes follow a fixed rule, beginning 0, 138, 25, so they are the same in each test
         // run and do not start with the header text SQLite looks for.
         QByteArray garbage;
         for (int index = 0; index < 8192; ++index)
             garbage.append(char((index * 7919) % 251));
         TestEnvironment::writeFile(historyPath, garbage);
         return QStringList{historyPath};
     },
     "file is not a database"},
    {"a folder where the database belongs",
     [](const QString &historyPath) {
         QDir().mkpath(historyPath);
         return QStringList{};
     },
     "unable to open database file"},
    {"a file where the data folder belongs",
     [](const QString &historyPath) {
         const QString folder = QFileInfo(historyPath).absolutePath();
         // The folder has to go first, with all that is in it, since a file cannot take the name
         // of an existing folder.
         QDir(folder).removeRecursively();
         TestEnvironment::writeFile(folder, "not a folder");
         return QStringList{folder};
     },
     "unable to open database file"},
};

TEST_F(HistoryUnavailableTest, ReportsOnceWithTheReasonAndTouchesNothingElse)
{
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        const QString folder = TestEnvironment::locations().dataFolder();
        const QString lot = folder + QStringLiteral("/lot.vl");
        TestEnvironment::writeFile(lot, "http://ffa.example/add.cgi\r\n");
        const QString submission = folder + QStringLiteral("/site.vlf");
        TestEnvironment::writeFile(submission, "Tea Garden\r\n");
        const QString historyPath = folder + QStringLiteral("/history.sqlite");

        QMap<QString, QByteArray> before;
        // arrange runs here, before the contents are read, so before describes the place once it
        // is broken. In the third fault the folder is gone, and the lot and the submission read as
        // empty both times.
        const QStringList kept = QStringList{lot, submission} + fault.arrange(historyPath);
        for (const QString &path : kept)
            before.insert(path, readFile(path));

        // A new recorder for each fault, so that one fault's report cannot silence the next.
        RunRecorder recorder(historyPath);
        const Reports reports(recorder);
        recordAWholeRun(recorder);

        // Seven calls were made on the recorder, and only one report may come of them. Nothing
        // waits for events here, so it must have arrived by the time those calls returned.
        ASSERT_EQ(reports.unavailable.size(), 1);
        const QString &reason = reports.unavailable.constFirst();
        EXPECT_TRUE(reason.contains(QLatin1String(fault.reasonContains))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QDir::toNativeSeparators(historyPath))) << reason.toStdString();
        EXPECT_TRUE(reports.written.isEmpty());
        EXPECT_FALSE(recorder.isAvailable());
        for (const QString &path : kept)
            EXPECT_EQ(readFile(path), before.value(path)) << path.toStdString();

        // Clean up for the next fault.
        QFileInfo place(folder);
        // The third fault leaves a file where the folder was and the others leave a folder, and
        // the two are removed in different ways.
        if (place.isFile())
            QFile::remove(folder);
        else
            QDir(folder).removeRecursively();
    }
}

// A disk that fills up mid-run: the rows written so far stay, the run goes on, one report.
TEST_F(HistoryUnavailableTest, AFullDiskMidRunIsReportedOnce)
{
    RunRecorder recorder(historyPath());
    const Reports reports(recorder);
    const auto runId = recorder.beginRun(siteRun(400));
    ASSERT_TRUE(runId);
    recorder.recordTarget(completed(1, 200));
    recorder.flush();
    // The batch is written on the recorder's own thread; the report comes through the event loop.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !reports.written.isEmpty(); }));
    ASSERT_EQ(reports.written, QList<qint64>{1});

    // The largest of the database and its two companion files is taken, so the limit lies above
    // what each of them already holds. A missing file counts as 0.
    qint64 largest = 0;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        largest = std::max(largest, QFileInfo(historyPath() + suffix).size());
    {
        // The 399 further rows carry about 399 KiB of excerpts against 16 KiB of room, so the
        // limit is met long before the last row. The scope lifts it again before the file is
        // reopened.
        const FileSizeLimit full(largest + 16 * 1024);
        for (int position = 2; position <= 400; ++position) {
            TargetRecord target = completed(position, 200);
            target.answerExcerpt = QString(1024, QLatin1Char('x'));
            recorder.recordTarget(target);
            // Flushing at 50, 100 and so on up to 400 gives eight chances to write, so a recorder
            // that reported each failed batch would be caught.
            if (position % 50 == 0)
                recorder.flush();
        }
        recorder.endRun(RunOutcome::Completed);
    }
    ASSERT_EQ(reports.unavailable.size(), 1);
    const QString &reason = reports.unavailable.constFirst();
    // SQLite may name a full disk or an input and output error, depending on which operation met
    // the limit, so both are accepted.
    EXPECT_TRUE(reason.contains(QLatin1String("full")) || reason.contains(QLatin1String("disk I/O")))
        << reason.toStdString();

    auto reopened = openHistory();
    ASSERT_TRUE(reopened);
    const auto run = RunHistory(reopened).run(*runId);
    ASSERT_TRUE(run && run->has_value());
    EXPECT_GE((*run)->accepted, 1);
    // Every row here has status 200, so the accepted count must equal the last position. A batch
    // stored in part, or counted without its rows, would make them differ.
    EXPECT_EQ((*run)->accepted, RunHistory(reopened).lastPositionTried(*runId).value());
}

} // namespace
