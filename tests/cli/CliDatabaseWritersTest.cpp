/*
 * Runs velocast-cli as child processes against a lot.vl, kept versions, a run history and a lock
 * file that the test itself changes between steps. Where writers compete, the test takes the lock,
 * starts the children, waits until each says that it is waiting, changes something by hand and
 * only then frees the lock. Exit code, error text, the bytes of lot.vl and the listed versions
 * then show what happened. State passes between test and children through files on disk, and
 * version numbers such as the 1 in "database use 1" depend on the order of the imports before
 * them.
 */
#include "CliFixture.h"
#include "core/storage/DataLocations.h"
#include "core/text/Sha256.h"
#include "support/RecordedRuns.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QThread>

#include <memory>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>

// Several processes changing lot.vl at once, and changes that cannot be finished: velocast-cli
// run as the user would, while the test holds the lock as another Velocast would, places lists
// by hand or takes away room to write.
namespace {

// Where the sandbox server offers the list that update-database downloads.
const char *const DatabasePath = "/-update-/a-cgi.txt";
// Looked for in a child's error output, both as an expected message and as the sign that the child
// has reached the lock.
const char *const Waiting = "Waiting for another Velocast to finish changing the engine database";

class CliDatabaseWritersTest : public CliFixture
{
protected:
    static DataLocations locations() { return TestEnvironment::locations(); }

    // A file that cannot be opened reads as "(missing)" and not as empty bytes, so a lost file
    // never compares equal to an empty one.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    static QByteArray liveBytes() { return readFile(locations().liveFile); }
    // Writes lot.vl without taking the lock or recording a version, so the program meets bytes it
    // has no record of.
    static void placeByHand(const QByteArray &bytes) { TestEnvironment::writeFile(locations().liveFile, bytes); }

    // Blocks until the process ends, so it does not suit a command that needs the test to free the
    // lock first; those use CliProcess with start and waitForEnd.
    static CliProcess::Result run(const QStringList &arguments)
    {
        const auto result = CliProcess::run(arguments);
        EXPECT_TRUE(result.finished) << arguments.join(' ').toStdString();
        return result;
    }

    // The ASSERT leaves only this helper: after a failed import the calling test is marked as
    // failed but runs on.
    static void imported(const QByteArray &bytes, const QString &name = "own.txt")
    {
        const auto result = run({"database", "import", ownFile(name, bytes)});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    QList<QJsonObject> listed() const
    {
        const auto result = run({"database", "list", "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return jsonLines(result.out);
    }

    // The live mark names what lot.vl holds, and the newest version is that one: the change
    // made last is the one that stays.
    void expectNewestLiveAndInLotVl() const
    {
        // The list comes newest first, which is why first() stands for the latest change below.
        const QList<QJsonObject> versions = listed();
        ASSERT_FALSE(versions.isEmpty());
        // The marks are counted because the hash is compared only for a version marked live: with
        // no mark at all the loop would pass without comparing anything.
        qsizetype live = 0;
        for (const QJsonObject &version : versions) {
            if (version["live"].toBool()) {
                ++live;
                EXPECT_EQ(version["sha256"].toString(), Sha256Hex(liveBytes()));
            }
        }
        EXPECT_EQ(live, 1);
        EXPECT_TRUE(versions.first()["live"].toBool()) << "version " << versions.first()["id"].toInt();
    }

    // The lock as another Velocast holds it while it changes lot.vl.
    static std::unique_ptr<QLockFile> holdLock()
    {
        // QLockFile unlocks when destroyed, so reset() on the returned pointer frees the lock, and
        // so does leaving the test early. The lock names this test process as its holder.
        auto lock = std::make_unique<QLockFile>(locations().lockFile());
        EXPECT_TRUE(lock->tryLock(0));
        return lock;
    }

    static void waitUntilWaiting(CliProcess &process)
    {
        // Polls the error output while the child runs. Once the line is there, the child has come
        // to the lock and cannot have made its change yet.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return process.errorSoFar().contains(Waiting); }))
            << process.errorSoFar().toStdString();
    }

    // Processor time of a process so far, in clock ticks.
    static long cpuTicks(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        // After the command name in parentheses: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        // The split starts at field 3, so field n has index n - 3: utime 14 is at 11 and stime 15
        // at 12. Both are added, as a busy wait may spend its time in the kernel too.
        return fields.value(11).toLong() + fields.value(12).toLong();
    }

    // Three runs in which each of pages failed, for prune to propose.
    void recordFailures(std::initializer_list<int> failing) const
    {
        QList<RecordedTry> tries;
        for (int page : failing)
            tries.append({pageAddress(page), 500, {}});
        // The same tries go into each run, straight into the history file, so no submission has to
        // be made for prune to have something to choose.
        for (int run = 0; run < 3; ++run)
            recordCompletedRun(TestEnvironment::locations().historyFile, tries);
    }
};

TEST_F(CliDatabaseWritersTest, AChangeWaitsAsleepForTheLockAndKeepsAListPlacedMeanwhile)
{
    imported(pages({1, 2}), "first.txt");
    const QByteArray mine = pages({3, 4, 5});
    const QString file = ownFile("mine.txt", mine);
    const QByteArray placed = pages({6});

    // Taken before the child starts; otherwise the import could finish before there was anything
    // to wait for.
    auto lock = holdLock();
    CliProcess importing;
    importing.start({"database", "import", file});
    waitUntilWaiting(importing);
    // Read only once the child is waiting, so the cost of starting up is not counted.
    const long before = cpuTicks(importing.pid());
    QThread::msleep(1000);
    const long after = cpuTicks(importing.pid());
    // Asleep: a busy wait would take a whole second of processor time, about 100 ticks.
    EXPECT_LE(after - before, 5);
    EXPECT_EQ(liveBytes(), pages({1, 2}));
    // The other Velocast places a list and is done.
    placeByHand(placed);
    // Freed only after the list is placed, so the import is sure to find the placed bytes when it
    // gets the lock.
    lock.reset();

    const auto result = importing.waitForEnd();
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(liveBytes(), mine);
    const QList<QJsonObject> versions = listed();
    // Newest first these are mine, the placed list and the first import, which puts the placed one
    // at index 1. It was kept as a version of its own before the import replaced it.
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions[1]["source"].toString(), "found");
    EXPECT_EQ(versions[1]["sha256"].toString(), Sha256Hex(placed));
    EXPECT_EQ(readFile(locations().versionFile(Sha256Hex(placed))), placed);
    expectNewestLiveAndInLotVl();
}

TEST_F(CliDatabaseWritersTest, ALockHeldLongerThanTheWaitRefusesAndChangesNothing)
{
    imported(pages({1, 2}), "first.txt");
    imported(pages({3}), "second.txt");
    // A list is ready to download and differs from the live one, so the lock is what stops
    // update-database.
    server.setPage(DatabasePath, pages({7, 8}).toStdString());
    const qsizetype versionsBefore = listed().size();
    const struct {
        QStringList arguments;
        const char *notChanged;
    } cases[] = {
        {{"database", "use", "1"}, "The engine database was not changed."},
        {{"database", "import", ownFile("third.txt", pages({4}))}, "The engine database was not changed."},
        {{"update-database"}, "the engine database was not updated: another Velocast"},
    };
    // Held through all three cases: each run has to give up by itself, since nothing frees the
    // lock while run() blocks.
    auto lock = holdLock();
    for (const auto &c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(Waiting)) << result.err.toStdString();
        // The process named is the holder, here the test itself, and not the velocast-cli that was
        // refused.
        EXPECT_TRUE(result.err.contains(QStringLiteral("another Velocast is changing the engine database (process %1 "
                                                       "holds %2); try again when it is done.")
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(QDir::toNativeSeparators(locations().lockFile()))
                                            .toUtf8()))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.notChanged)) << result.err.toStdString();
        // The second import is live. A "use 1" that went through would show pages 1 and 2 here
        // instead.
        EXPECT_EQ(liveBytes(), pages({3}));
    }
    lock.reset();
    EXPECT_EQ(listed().size(), versionsBefore);
}

TEST_F(CliDatabaseWritersTest, TwoWritersAtOnceLeaveTheLaterChangeLive)
{
    const QByteArray first = pages({1, 2, 3});
    const QByteArray second = pages({4, 5});
    const QByteArray own = pages({6, 7, 8, 9});
    const struct {
        const char *name;
        QStringList one;
        QStringList other;
    } cases[] = {
        {"import and use", {"database", "import", ownFile("own.txt", own)}, {"database", "use", "1"}},
        {"prune and import", {"database", "prune"}, {"database", "import", ownFile("own.txt", own)}},
        {"import and download", {"database", "import", ownFile("own.txt", own)}, {"update-database"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The database goes together with its -wal and -shm side files, so nothing of the last
        // case is carried over and the imports below are numbered from 1 again.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(TestEnvironment::locations().historyFile + QLatin1String(suffix));
        QDir(locations().versionsFolder).removeRecursively();
        QFile::remove(locations().liveFile);
        imported(first, "first.txt");
        imported(second, "second.txt");
        // Page 5 is in the second list, which is live, so a prune that goes first has a page to
        // take out and leaves page 4.
        recordFailures({5});
        server.setPage(DatabasePath, pages({10}).toStdString());

        // Both wait for the lock and go one after the other once it is free, in either order.
        auto lock = holdLock();
        CliProcess one;
        one.start(c.one);
        CliProcess other;
        other.start(c.other);
        // Both must have reached the lock before it is freed; otherwise one could be done before
        // the other began, and they would not compete.
        waitUntilWaiting(one);
        waitUntilWaiting(other);
        lock.reset();
        const auto oneResult = one.waitForEnd();
        const auto otherResult = other.waitForEnd();
        // The second command of each pair does not depend on what is live, so it must succeed in
        // either order.
        EXPECT_EQ(otherResult.exitCode, 0) << otherResult.err.toStdString();
        // A prune after the import finds other bytes than its plan was made over.
        if (oneResult.exitCode != 0) {
            // Failure is allowed to the first command for this one reason, which only a prune that
            // came second can give.
            EXPECT_TRUE(oneResult.err.contains("has changed since the pages to prune were chosen"))
                << oneResult.err.toStdString();
        }
        // Holds for either order: whichever change came last has to be the newest version, marked
        // live and in lot.vl.
        expectNewestLiveAndInLotVl();
    }
}

TEST_F(CliDatabaseWritersTest, APruneNeverWritesItsPlanOverAListPlacedByHand)
{
    imported(pages({1, 2, 3}));
    recordFailures({2});
    // Page 2 is in this list too. Writing the old plan would leave pages 1 and 3, and pruning the
    // new list would leave 4 and 5; both would differ from the placed bytes expected below.
    const QByteArray placed = pages({4, 5, 2});

    auto lock = holdLock();
    CliProcess pruning;
    pruning.start({"database", "prune"});
    waitUntilWaiting(pruning);
    placeByHand(placed);
    lock.reset();
    const auto result = pruning.waitForEnd();

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QDir::toNativeSeparators(locations().liveFile).toUtf8()
                                    + " has changed since the pages to prune were chosen; choose them again. The "
                                      "engine database was not changed."))
        << result.err.toStdString();
    EXPECT_EQ(liveBytes(), placed);
    const QList<QJsonObject> versions = listed();
    // The import and the placed list: the refused prune adds no version of its own, but the list
    // found in lot.vl is recorded.
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0]["source"].toString(), "found");
    expectNewestLiveAndInLotVl();
}

TEST_F(CliDatabaseWritersTest, WhenTheVersionCannotBeKeptLotVlStaysAsItWas)
{
    const QByteArray first = pages({1});
    imported(first, "first.txt");
    imported(pages({2}), "second.txt");
    // Larger than the room left to write: the kept copy is the first file written.
    QByteArray large;
    // The number makes each address different, and the loop stops at the first entry that brings
    // the text to 300 KiB or more.
    for (int entry = 0; large.size() < 300 * 1024; ++entry)
        large += "http://ffa" + QByteArray::number(entry) + ".example/add.cgi\r\n";
    const QString largeFile = ownFile("large.txt", large);
    const QString history = TestEnvironment::locations().historyFile;
    // childSetup is handed to the child process, while prepare runs in the test just before the
    // start.
    const struct {
        const char *name;
        QStringList arguments;
        std::function<void()> childSetup;
        std::function<void()> prepare;
    } cases[] = {
        {"no room for the kept copy",
         {"database", "import", largeFile},
         [] {
             // As ulimit -f sets it, signal and all.
             std::signal(SIGXFSZ, SIG_DFL);
             // 100 KiB as both soft and hard limit: the list of 300 KiB cannot be written whole,
             // while small files still can. As the signal's default action ends a process, the
             // exit code 1 and the message expected below show that velocast-cli handles it
             // itself.
             const rlimit limit{100 * 1024, 100 * 1024};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         [] {}},
        {"a history that cannot be written",
         {"database", "use", "1"},
         [] {
             // Root writes any file; without these two capabilities it meets the permissions too.
             prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
             // Leaving the bounding set counts at exec, where root would otherwise get the
             // capabilities back. For an ordinary user the calls fail, but the file permissions
             // already apply.
             prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
         },
         [&history] { QFile::setPermissions(history, QFileDevice::ReadOwner | QFileDevice::ReadGroup); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before prepare, while the history can still be written.
        const qsizetype versionsBefore = listed().size();
        c.prepare();
        CliProcess process;
        process.setChildSetup(c.childSetup);
        process.start(c.arguments);
        const auto result = process.waitForEnd();
        // Makes the history writable again before the listing below and the next case. In the
        // first case this does no harm.
        QFile::setPermissions(history, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.trimmed().endsWith("The engine database was not changed.")) << result.err.toStdString();
        EXPECT_EQ(liveBytes(), pages({2}));
        EXPECT_EQ(listed().size(), versionsBefore);
        expectNewestLiveAndInLotVl();
    }
}

TEST_F(CliDatabaseWritersTest, AKeptCopyDamagedOrLostIsWrittenAgainAndStrayOnesGo)
{
    const QByteArray list = pages({1, 2});
    server.setPage(DatabasePath, list.toStdString());
    // A kept copy is named after the hash of its bytes, so the same list always belongs at this
    // path.
    const QString kept = locations().versionFile(Sha256Hex(list));
    const struct {
        const char *name;
        std::function<void()> harm;
        QStringList arguments;
    } cases[] = {
        {"damaged, imported again", [&kept] { TestEnvironment::writeFile(kept, "http://other.example/\r\n\r\n"); },
         QStringList{"database", "import", ownFile("list.txt", list)}},
        {"cut short, downloaded again", [&kept] { QFile(kept).resize(5); }, QStringList{"update-database"}},
        {"removed, downloaded again", [&kept] { QFile::remove(kept); }, QStringList{"update-database"}},
    };
    imported(list, "list.txt");
    // Makes the other list live as version 2, so bringing back the first one is a real change in
    // the first case.
    imported(pages({3}), "other.txt");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.harm();
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(readFile(kept), list);
        // Back to the other list, so the next case again harms a copy that is not live. It also
        // shows that version 2 can still be used.
        const auto back = run({"database", "use", "2"});
        EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();
    }

    // Left by a crash between a kept file and its row: only files named like kept versions go.
    const QString folder = locations().versionsFolder;
    // Has the full form of a kept version's name, but no version has this hash. The two files
    // after it lack that form: one has another name altogether, the other only ten characters of a
    // hash.
    const QString stray = folder + "/" + Sha256Hex("never recorded") + ".vl";
    TestEnvironment::writeFile(stray, "http://stray.example/\r\n");
    TestEnvironment::writeFile(folder + "/notes.txt", "mine");
    TestEnvironment::writeFile(folder + "/" + Sha256Hex("x").left(10) + ".vl", "mine too");
    const qsizetype files = QDir(folder).entryList(QDir::Files).size();
    // Run for its effect and not its result: listing the versions is what clears the stray file
    // away.
    listed();
    EXPECT_FALSE(QFile::exists(stray));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), files - 1);
    EXPECT_EQ(readFile(kept), list);
}

TEST_F(CliDatabaseWritersTest, ALotVlLargerThanADatabaseMayBeIsNone)
{
    imported(pages({1}));
    // Sparse: 64 MiB and one byte of nothing, written in no time.
    QFile oversized(locations().liveFile);
    ASSERT_TRUE(oversized.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 64 * 1024 * 1024 + 1 is 67108865 bytes, one more than the 64 MiB named in the message below.
    ASSERT_TRUE(oversized.resize(64 * 1024 * 1024 + 1));
    oversized.close();

    const QList<QJsonObject> versions = listed();
    // Only the import is listed: the oversized file is not recorded as a found list, and no
    // version counts as live.
    ASSERT_EQ(versions.size(), 1);
    EXPECT_FALSE(versions[0]["live"].toBool());
    const struct {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{"database", "prune"}, "velocast-cli database prune: there is no engine database to prune: "},
        {{"database", "export", TestEnvironment::home() + "/copy.vl"},
         "velocast-cli database export: there is no engine database to export: "},
    };
    for (const auto &c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("lot.vl is larger than 64 MiB")) << result.err.toStdString();
    }
    const auto submit = run(QStringList{"submit"} + detailOptions(goodDetails()));
    EXPECT_NE(submit.exitCode, 0);
    // The details are good, so the database is what stops the submission, and it does so before
    // anything is sent to the server.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
