/*
 * Checks which pages DatabaseStore proposes to remove from the live list, judged by recorded runs,
 * and what applying such a plan does to the list. A test records runs, writes the live file, opens
 * the store, asks for a prunePlan and passes it to applyPrune. A page is proposed when it was
 * tried in at least the required number of runs and accepted in none of its latest ones. Runs that
 * did not try the page are passed over, and a plan holds only for the live file it was made from.
 */
#include "support/StoreFixture.h"

#include "core/enginelist/EngineList.h"
#include "support/RecordedRuns.h"

namespace {

// The three helpers build the possible results of a try: accepted and refused carry an HTTP status
// and no error text, while failed carries an error text and no status.
RecordedTry accepted(const QString &address)
{
    return {address, 200, {}};
}
RecordedTry refused(const QString &address, int status)
{
    return {address, status, {}};
}
RecordedTry failed(const QString &address, const QString &error)
{
    return {address, std::nullopt, error};
}

class DatabasePruneTest : public StoreFixture
{
protected:
    void recordRun(const QList<RecordedTry> &tries) const { recordCompletedRun(locations.historyFile, tries); }

    static QStringList entriesOf(const QByteArray &text)
    {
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

    // The expected result implies a default of three runs. The page accepted here but failing in
    // runs 2, 3 and 4 is proposed. The two-of-three page is not tried in run 4, so its latest
    // three runs are 1, 2 and 3, and the acceptance in run 1 saves it. The page tried in just two
    // runs is kept for lack of evidence.
    recordRun({accepted(deadSinceAccepted), failed(dead, "Connection refused"), accepted(twoOfThree),
               failed(recovered, "x"), refused(refusing, 500), failed(quoted, "Timeout")});
    recordRun({failed(deadSinceAccepted, "a"), refused(dead, 404), failed(twoOfThree, "b"), failed(recovered, "y"),
               failed(triedTwice, "c"), failed(listedTwice, "d"), refused(refusing, 403), failed(quoted, "Timeout")});
    recordRun({failed(deadSinceAccepted, "e"), refused(dead, 503), failed(twoOfThree, "f"), failed(triedTwice, "g"),
               failed(listedTwice, "h"), refused(refusing, 404), failed(quoted, "Timeout")});
    // Listed twice in the last run: one of its tries took the record, so that run counts as accepted.
    recordRun({failed(deadSinceAccepted, "Could not resolve host"), failed(dead, "Connection reset"),
               accepted(recovered), refused(listedTwice, 404), accepted(listedTwice), refused(refusing, 404),
               failed(quoted, "Timeout")});

    // The list mixes separators on purpose: a comma between two entries, and quotes around the
    // address that contains a comma. The dead page stands first and last.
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
    // Each entry counts here, including the dead page twice. Its address is proposed once, at its
    // first place in the list.
    EXPECT_EQ(plan.value().livePages, 10);
    QStringList proposed;
    QStringList errors;
    for (const PruneProposal &proposal : plan.value().entries) {
        proposed.append(proposal.address);
        errors.append(proposal.lastError());
    }
    EXPECT_EQ(proposed, QStringList({dead, quoted, refusing, deadSinceAccepted}));
    // The reason comes from the page's latest run. A try that got an answer has no error text, so
    // its status is shown instead, as in "HTTP 404".
    EXPECT_EQ(errors, QStringList({"Connection reset", "Timeout", "HTTP 404", "Could not resolve host"}));

    // Planning writes nothing.
    EXPECT_EQ(liveBytes(), live);
    EXPECT_EQ(versions(*store).size(), 1);

    // Taken before the prune, to be compared with the parent of the version that the prune adds.
    const qint64 liveId = versions(*store).first().id;
    const auto pruned = store->applyPrune(plan.value());
    ASSERT_TRUE(pruned.ok()) << pruned.error().toStdString();
    const QStringList kept{neverTried, recovered, twoOfThree, triedTwice, listedTwice};
    EXPECT_EQ(entriesOf(liveBytes()), kept);
    EXPECT_TRUE(liveBytes().endsWith("\r\n"));
    EXPECT_EQ(pruned.value().version.source, VersionSource::Pruned);
    EXPECT_EQ(pruned.value().version.parent, liveId);
    EXPECT_EQ(pruned.value().version.pages, 5);
    // This counts addresses, not entries: 10 entries shrink to 5, but the dead page that was
    // listed twice counts once.
    EXPECT_EQ(pruned.value().removed, 4);
    EXPECT_EQ(pruned.value().added, 0);
    EXPECT_EQ(readFile(locations.versionFile(pruned.value().version.sha256)), liveBytes());

    // Made against a lot.vl that is gone now.
    EXPECT_FALSE(store->applyPrune(plan.value()).ok());
}

TEST_F(DatabasePruneTest, FewerRunsAskedForProposeMore)
{
    const QString page = "http://p.example/";
    recordRun({accepted(page)});
    recordRun({failed(page, "Timeout")});
    writeLive(listOf({page, "http://q.example/"}));
    auto store = openStore();
    ASSERT_TRUE(store);
    // The latest run failed, so asking for one run proposes the page. Asking for two or three
    // reaches back to the accepted run and proposes nothing. The other page was never tried and is
    // left alone each time.
    for (const auto &[runs, expected] : std::initializer_list<std::pair<int, qsizetype>>{{1, 1}, {2, 0}, {3, 0}}) {
        const auto plan = store->prunePlan(runs);
        ASSERT_TRUE(plan.ok()) << plan.error().toStdString();
        EXPECT_EQ(plan.value().entries.size(), expected) << runs;
    }
    EXPECT_FALSE(store->prunePlan(0).ok());
    // The plan for two runs has no entries, and applying a plan that removes nothing is reported
    // as an error.
    EXPECT_FALSE(store->applyPrune(store->prunePlan(2).value()).ok());
}

} // namespace
