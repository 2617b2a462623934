#include "support/HistoryFixture.h"

#include "core/history/AnnouncementLedger.h"
#include "core/history/HistoryWriter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class HistoryWriterTest : public HistoryFixture
{
protected:
    // Posts to the test's thread, as a recorder's callback must.
    std::function<void()> postToThisThread(int &reportsWaiting)
    {
        return [this, &reportsWaiting] {
            QMetaObject::invokeMethod(
                &m_receiver, [&reportsWaiting] { ++reportsWaiting; }, Qt::QueuedConnection);
        };
    }

    static Result<qint64> beginAnnouncement(HistoryWriter &writer)
    {
        AnnouncementStart start;
        start.addresses = 1;
        return writer.begin([start](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, start); });
    }

    QObject m_receiver;
};

// The end of a large announcement keeps the writer busy for seconds: the thread that waits for
// it must go on with its events, and hear of the end only once every job handed over has run.
TEST_F(HistoryWriterTest, ReportsIdleOnceEveryJobHasRunWhileTheCallerGoesOn)
{
    int reportsWaiting = 0;
    HistoryWriter writer(historyPath(), postToThisThread(reportsWaiting));
    ASSERT_TRUE(beginAnnouncement(writer));
    std::atomic<int> jobsRun = 0;
    for (int job = 0; job < 6; ++job) {
        writer.post([&jobsRun](const QSqlDatabase &) -> Failure {
            std::this_thread::sleep_for(100ms);
            ++jobsRun;
            return std::nullopt;
        });
    }
    writer.reportWhenIdle();

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10ms);
    int jobsRunWhenIdle = -1;
    QEventLoop loop;
    QTimer::singleShot(30s, &loop, &QEventLoop::quit);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (reportsWaiting == 0 || !writer.takeReports().idle)
            return;
        jobsRunWhenIdle = jobsRun;
        loop.quit();
    });
    loop.exec();

    EXPECT_EQ(jobsRunWhenIdle, 6);
    EXPECT_GT(ticks, 1);
}

TEST_F(HistoryWriterTest, ReportsIdleAtOnceWhenNothingIsLeft)
{
    int reportsWaiting = 0;
    HistoryWriter writer(historyPath(), postToThisThread(reportsWaiting));
    ASSERT_TRUE(beginAnnouncement(writer));
    ASSERT_TRUE(writer.waitUntilIdle(30s));

    writer.reportWhenIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(reportsWaiting, 1);
    EXPECT_TRUE(writer.takeReports().idle);
    // Once per call.
    EXPECT_FALSE(writer.takeReports().idle);
}

// A job that takes its whole turn is followed by a pause for other processes' writers; an
// announcement's next answer may come long after that pause, and must still be written.
TEST_F(HistoryWriterTest, AJobPostedLongAfterAFullTurnIsStillWritten)
{
    HistoryWriter writer(historyPath(), [] {});
    ASSERT_TRUE(beginAnnouncement(writer));
    std::atomic<int> jobsRun = 0;
    const auto job = [&jobsRun](std::chrono::milliseconds takes) {
        return [&jobsRun, takes](const QSqlDatabase &) -> Failure {
            std::this_thread::sleep_for(takes);
            ++jobsRun;
            return std::nullopt;
        };
    };
    writer.post(job(HistoryWriter::JobTurn + 50ms));
    ASSERT_TRUE(writer.waitUntilIdle(10s));
    EXPECT_EQ(jobsRun, 1);
    std::this_thread::sleep_for(3 * HistoryWriter::TurnPause);

    writer.post(job(0ms));
    ASSERT_TRUE(writer.waitUntilIdle(10s));
    EXPECT_EQ(jobsRun, 2);
    EXPECT_FALSE(writer.takeReports().failure);
}

} // namespace
