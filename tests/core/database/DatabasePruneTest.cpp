/*
 * Writes runs into the history database, then lets the store plan which pages of the live list to
 * prune and apply that plan. A page is proposed when none of its own latest runs, as many as the
 * plan asks for, accepted the record. The tests record history first, write the live list next and
 * open the store last. prunePlan() only reads, while applyPrune() replaces the live list and adds
 * a version.
 */
#include "StoreFixture.h"

#include "core/history/RunLedger.h"
#include "core/submission/EngineList.h"

namespace {

// How one page took the record in a run.
struct Try {
    QString address;
    // accepted() and refused() both use 12, so the state does not tell them apart; the HTTP status
    // does. failed() uses 11 and has no status.
    int state = 12;
    std::optional<int> status;
    QString error;
};

Try accepted(const QString &address)
{
    return {address, 12, 200, {}};
}
Try refused(const QString &address, int status)
{
    return {address, 12, status, {}};
}
// No HTTP answer came, so the status stays empty and the error text is what remains to show.
Try failed(const QString &address, const QString &error)
{
    return {address, 11, std::nullopt, error};
}

class DatabasePruneTest : public StoreFixture
{
protected:
    // One run with these tries, in this order, written as a run writes them.
    void recordRun(const QList<Try> &tries) const
    {
        auto history = HistoryDatabase::open(locations.historyFile);
        ASSERT_TRUE(history.ok()) << history.error().toStdString();
        // The ledger needs this order: beginRun() gives the id under which the targets are
        // appended, and endRun() closes that run.
        RunLedger ledger(history.value());
        RunStart start;
        start.frontEnd = FrontEnd::CommandLine;
        start.title = QStringLiteral("T");
        start.url = QStringLiteral("http://t.example/");
        start.pages = tries.size();
        const auto runId = ledger.beginRun(start);
        ASSERT_TRUE(runId.ok()) << runId.error().toStdString();
        QList<TargetRecord> targets;
        for (const Try &t : tries) {
            TargetRecord target;
            // Positions count from 1, because the size is taken before the append.
            target.position = targets.size() + 1;
            target.address = t.address;
            target.state = t.state;
            target.httpStatus = t.status;
            target.error = t.error;
            target.startedAt = QDateTime::currentDateTimeUtc();
            targets.append(target);
        }
        ASSERT_EQ(ledger.appendTargets(runId.value(), targets), std::nullopt);
        ASSERT_EQ(ledger.endRun(runId.value(), RunOutcome::Completed), std::nullopt);
    }

    static QStringList entriesOf(const QByteArray &text)
    {
        // Goes through the parser, so quotes and separators are gone and a test compares entries
        // rather than bytes.
        const EngineList list = EngineList::parse(text);
        QStringList entries;
        for (qsizetype i = 0; i < list.size(); ++i)
            entries.append(list.at(i));
        return entries;
    }
};

TEST_F(DatabasePruneTest, ProposesThePagesNotAcceptedInEachOfTheirLastRunsAndWritesTheRestInOrder)
{
    const QString dead = "http://dead.example/";
    const QString deadSinceAccepted = "http://dead-since.example/";
    const QString recovered = "http://recovered.example/";
    const QString twoOfThree = "http://two-of-three.example/";
    const QString neverTried = "http://never.example/";
    const QString triedTwice = "http://tried-twice.example/";
    const QString listedTwice = "http://listed-twice.example/";
    const QString refusing = "http://refusing.example/";
    const QString quoted = "http://quoted.example/?a=1,2";

    // Runs are recorded oldest first. twoOfThree is missing from the fourth run, so its own last
    // three are accepted, failed, failed, and it stays. Counting the last three runs of the whole
    // history instead would find two failures and no acceptance.
    recordRun({accepted(deadSinceAccepted), failed(dead, "Connection refused"), accepted(twoOfThree),
               failed(recovered, "x"), refused(refusing, 500), failed(quoted, "Timeout")});
    recordRun({failed(deadSinceAccepted, "a"), refused(dead, 404), failed(twoOfThree, "b"), failed(recovered, "y"),
               failed(triedTwice, "c"), failed(listedTwice, "d"), refused(refusing, 403), failed(quoted, "Timeout")});
    // This is the second and last run for triedTwice. Two failures are fewer than the three runs
    // the default asks for, so it is not proposed.
    recordRun({failed(deadSinceAccepted, "e"), refused(dead, 503), failed(twoOfThree, "f"), failed(triedTwice, "g"),
               failed(listedTwice, "h"), refused(refusing, 404), failed(quoted, "Timeout")});
    // Listed twice in the last run: one of its tries took the record, so that run counts as accepted.
    recordRun({failed(deadSinceAccepted, "Could not resolve host"), failed(dead, "Connection reset"),
               accepted(recovered), refused(listedTwice, 404), accepted(listedTwice), refused(refusing, 404),
               failed(quoted, "Timeout")});

    // Ten entries, nine of them distinct: dead.example stands first and last. One pair is split by
    // a comma, and the address that contains a comma is quoted so that it stays one entry.
    const QByteArray live = "http://dead.example/\r\n" + neverTried.toUtf8() + "," + recovered.toUtf8() + "\r\n"
                            + twoOfThree.toUtf8() + "\r\n\"" + quoted.toUtf8() + "\"\r\n" + refusing.toUtf8() + "\r\n"
                            + triedTwice.toUtf8() + "\r\n" + listedTwice.toUtf8() + "\r\n" + deadSinceAccepted.toUtf8()
                            + "\r\nhttp://dead.example/\r\n";
    writeLive(live);
    auto store = openStore();
    ASSERT_TRUE(store);

    const auto plan = store->prunePlan();
    ASSERT_TRUE(plan.ok()) << plan.error().toStdString();
    EXPECT_EQ(plan.value().failedRuns, DatabaseStore::DefaultFailedRuns);
    // Counts entries, so both copies of dead.example are in it.
    EXPECT_EQ(plan.value().livePages, 10);
    QStringList proposed;
    QStringList errors;
    for (const PruneProposal &proposal : plan.value().entries) {
        proposed.append(proposal.address);
        errors.append(proposal.lastError());
    }
    // Proposals follow the live list, not the history, and the address listed twice is proposed
    // once.
    EXPECT_EQ(proposed, QStringList({dead, quoted, refusing, deadSinceAccepted}));
    // Taken from the latest run: dead.example had HTTP 503 in the third run but shows the fourth
    // run's "Connection reset". Where a try has a status and no error text, the status is shown,
    // as in "HTTP 404".
    EXPECT_EQ(errors, QStringList({"Connection reset", "Timeout", "HTTP 404", "Could not resolve host"}));

    // Planning writes nothing.
    EXPECT_EQ(liveBytes(), live);
    EXPECT_EQ(versions(*store).size(), 1);

    // Read before the prune, while the list has a single version; the new version must name it as
    // its parent.
    const qint64 liveId = versions(*store).first().id;
    const auto pruned = store->applyPrune(plan.value());
    ASSERT_TRUE(pruned.ok()) << pruned.error().toStdString();
    const QStringList kept{neverTried, recovered, twoOfThree, triedTwice, listedTwice};
    EXPECT_EQ(entriesOf(liveBytes()), kept);
    EXPECT_TRUE(liveBytes().endsWith("\r\n"));
    EXPECT_EQ(pruned.value().version.source, VersionSource::Pruned);
    EXPECT_EQ(pruned.value().version.parent, liveId);
    // Pages counts entries and removed counts addresses: ten entries less four addresses leave
    // five, because dead.example takes two entries with it.
    EXPECT_EQ(pruned.value().version.pages, 5);
    EXPECT_EQ(pruned.value().removed, 4);
    EXPECT_EQ(pruned.value().added, 0);
    // The version file is found by the hash of its content and must hold the same bytes as the
    // live list.
    EXPECT_EQ(readFile(locations.versionFile(pruned.value().version.sha256)), liveBytes());

    // Made against a lot.vl that is gone now.
    EXPECT_FALSE(store->applyPrune(plan.value()).ok());
}

// Asked for one run, the plan sees just the latest failure and proposes the page. With two, the
// older acceptance is in view; with three, the page has too few runs. q.example has no history and
// is not proposed.
TEST_F(DatabasePruneTest, FewerRunsAskedForProposeMore)
{
    const QString page = "http://p.example/";
    recordRun({accepted(page)});
    recordRun({failed(page, "Timeout")});
    writeLive(listOf({page, "http://q.example/"}));
    auto store = openStore();
    ASSERT_TRUE(store);
    for (const auto &[runs, expected] : std::initializer_list<std::pair<int, qsizetype>>{{1, 1}, {2, 0}, {3, 0}}) {
        const auto plan = store->prunePlan(runs);
        ASSERT_TRUE(plan.ok()) << plan.error().toStdString();
        EXPECT_EQ(plan.value().entries.size(), expected) << runs;
    }
    // Zero runs is no valid question, and the plan for two runs proposes nothing, so there is
    // nothing to apply: both are refused.
    EXPECT_FALSE(store->prunePlan(0).ok());
    EXPECT_FALSE(store->applyPrune(store->prunePlan(2).value()).ok());
}

} // namespace
