/*
 * Drives a DatabaseStore on real files and checks both what it lists and what lies on disk. Lists
 * reach the store in two ways: written straight to the live file, or imported through a file of
 * their own. Content is told apart by its SHA-256 digest, while a row records one occasion, so a
 * restore adds a row but no file. The upgrade tests open a store once to create the history, cut
 * that file back with plain SQL, then open it again.
 */
#include "support/StoreFixture.h"

#include "core/history/HistorySchema.h"
#include "core/text/Sha256.h"

#include "support/PlainSql.h"
#include "support/TestEnvironment.h"

namespace {

class DatabaseStoreTest : public StoreFixture
{
protected:
    // Imports bytes through a file of the test's own, as a person would.
    LiveChange importBytes(DatabaseStore &store, const QByteArray &bytes, const QString &name = "own.txt") const
    {
        // An import takes two steps: the preview reads the file, and the store then imports that
        // preview. This helper returns a value, so it can't use ASSERT. A failure is reported and
        // yields an empty LiveChange, and the calling test runs on with it.
        const auto preview = DatabaseStore::importPreview(writeOwnFile(name, bytes));
        EXPECT_TRUE(preview.ok()) << preview.error().toStdString();
        if (!preview)
            return {};
        const auto imported = store.import(preview.value());
        EXPECT_TRUE(imported.ok()) << imported.error().toStdString();
        return imported ? imported.value() : LiveChange{};
    }
};

// The inner block closes the first store before the second opening, so the second must recognise
// the list from the history on disk and not from memory.
TEST_F(DatabaseStoreTest, ALotVlItDidNotWriteIsKeptOnceUnderItsDigest)
{
    // Three lines, of which two are web addresses: the scheme in capitals counts as one, the
    // mailto line only as a page. That gives pages 3 and webAddresses 2 below.
    const QByteArray handMade = "http://a.example/ffa\r\nHTTPS://b.example/ffa\r\nmailto:c@example.com\r\n";
    writeLive(handMade);
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        const QList<DatabaseVersion> listed = versions(*store);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].source, VersionSource::Found);
        EXPECT_EQ(listed[0].sha256, Sha256Hex(handMade));
        EXPECT_EQ(listed[0].pages, 3);
        EXPECT_EQ(listed[0].webAddresses, 2);
        // With no earlier version to compare with, all three pages count as added.
        EXPECT_EQ(listed[0].added, 3);
        EXPECT_TRUE(listed[0].live);
        EXPECT_EQ(readFile(locations.versionFile(Sha256Hex(handMade))), handMade);
    }
    // Seen before: a second opening adds nothing.
    auto again = openStore();
    ASSERT_TRUE(again);
    EXPECT_EQ(versions(*again).size(), 1);

    // Edited by hand while the store is open; the next look finds it.
    const QByteArray edited = handMade + "http://d.example/ffa\r\n";
    writeLive(edited);
    const QList<DatabaseVersion> listed = versions(*again);
    // Versions are listed newest first, so the edit is at 0 and the list it replaced at 1. Only
    // one line was appended, hence 1 added and 0 removed.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].source, VersionSource::Found);
    EXPECT_EQ(listed[0].sha256, Sha256Hex(edited));
    EXPECT_EQ(listed[0].added, 1);
    EXPECT_EQ(listed[0].removed, 0);
    EXPECT_TRUE(listed[0].live);
    EXPECT_FALSE(listed[1].live);
    // One kept file for each digest: the hand-made list and its edited form.
    EXPECT_EQ(keptFiles().size(), 2);
}

TEST_F(DatabaseStoreTest, AVersionOneHistoryUpgradesInPlaceAndKeepsItsRuns)
{
    {
        // Opened and closed only to create a history file with the current schema, which the next
        // block cuts back.
        auto store = openStore();
        ASSERT_TRUE(store);
    }
    {
        // The file as the first release of the history left it.
        PlainSql sql(locations.historyFile);
        sql.rows("DROP TABLE database_versions");
        sql.rows("DROP TABLE database_live");
        sql.rows("INSERT INTO runs (started_at, front_end, kind, title, url, email, category, description, pages) "
                 "VALUES ('2026-01-01T00:00:00.000Z', 'window', 'all', 'T', 'http://t.example/', 'e@t.example', "
                 "'Arts', 'D', 1)");
        // The number has to go back together with the tables, as it is what says which schema the
        // file holds.
        sql.rows("PRAGMA user_version = 1");
    }
    // Gives the reopened store a list it has no row for, so the table that was dropped must exist
    // again to take it.
    writeLive(listOf({page(1)}));

    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(versions(*store).size(), 1);
    PlainSql sql(locations.historyFile);
    EXPECT_EQ(sql.value("PRAGMA user_version").toInt(), HistorySchema::Version);
    // The run inserted before the upgrade must still be there.
    EXPECT_EQ(sql.value("SELECT count(*) FROM runs").toInt(), 1);
    EXPECT_EQ(sql.value("SELECT source FROM database_versions").toString(), "found");
}

TEST_F(DatabaseStoreTest, TheSameBytesAreOneVersionThatBecomesLiveAgain)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    // The lists share page 2 only. Going from first to second adds pages 3 and 4 and removes page
    // 1, so 2 and 1; going back gives the same figures the other way round.
    const QByteArray first = listOf({page(1), page(2)});
    const QByteArray second = listOf({page(2), page(3), page(4)});
    EXPECT_TRUE(importBytes(*store, first).newVersion);
    EXPECT_FALSE(importBytes(*store, first).newVersion);
    const LiveChange toSecond = importBytes(*store, second);
    EXPECT_TRUE(toSecond.newVersion);
    EXPECT_EQ(toSecond.added, 2);
    EXPECT_EQ(toSecond.removed, 1);

    const LiveChange back = importBytes(*store, first);
    EXPECT_FALSE(back.newVersion);
    EXPECT_EQ(back.added, 1);
    EXPECT_EQ(back.removed, 2);
    EXPECT_EQ(liveBytes(), first);
    const QList<DatabaseVersion> listed = versions(*store);
    ASSERT_EQ(listed.size(), 2);
    // Order follows the age of the row and not which one is live: the first list stays at 1
    // although it is live again.
    EXPECT_FALSE(listed[0].live);
    EXPECT_TRUE(listed[1].live);
    EXPECT_EQ(back.version.id, listed[1].id);
}

// A download (or an import) of bytes kept already adds no row, so only became_live_at tells
// that an older list is live again; rewriting the same bytes leaves it alone.
TEST_F(DatabaseStoreTest, EachVersionRecordsWhenItLastBecameLive)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    const QByteArray first = listOf({page(1), page(2)});
    const QByteArray second = listOf({page(3)});
    importBytes(*store, first);
    // Later steps compare with this time, so it is taken while the first list is the only version.
    const QDateTime firstSaved = versions(*store).constFirst().savedAt;
    EXPECT_EQ(versions(*store).constFirst().becameLiveAt, firstSaved);
    importBytes(*store, second);
    // The repeated import writes bytes that are live already, so the time must still equal savedAt
    // afterwards.
    importBytes(*store, second);
    const QDateTime secondLive = versions(*store).constFirst().becameLiveAt;
    EXPECT_EQ(secondLive, versions(*store).constFirst().savedAt);

    importBytes(*store, first);
    QList<DatabaseVersion> listed = versions(*store);
    // Still two rows: the third change of the live list is visible only in the times. The first
    // list keeps its savedAt and gets a later becameLiveAt.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].savedAt, firstSaved);
    EXPECT_GT(listed[1].becameLiveAt, secondLive);
    EXPECT_EQ(listed[0].becameLiveAt, secondLive);

    // A restore is a version of its own, live since it was saved; the one it came from keeps
    // its time.
    const QDateTime firstLive = listed[1].becameLiveAt;
    // Index 0 is the second list, which is not live now. Its restore becomes the new index 0 and
    // moves the second list to 1 and the first to 2.
    ASSERT_TRUE(store->use(listed[0].id));
    listed = versions(*store);
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].becameLiveAt, listed[0].savedAt);
    EXPECT_EQ(listed[1].becameLiveAt, secondLive);
    EXPECT_EQ(listed[2].becameLiveAt, firstLive);
}

TEST_F(DatabaseStoreTest, AVersionTwoHistoryGainsBecameLiveAtInPlace)
{
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        // Two versions, so that the upgrade has to fill the column for a row that is live and for
        // one that is not.
        importBytes(*store, listOf({page(1)}));
        importBytes(*store, listOf({page(2)}));
    }
    {
        // The file as the release that added the versions left it.
        PlainSql sql(locations.historyFile);
        // Taking the column out and setting the number to 2 leaves the rows themselves as they
        // were.
        sql.rows("ALTER TABLE database_versions DROP COLUMN became_live_at");
        sql.rows("PRAGMA user_version = 2");
    }

    auto store = openStore();
    ASSERT_TRUE(store);
    PlainSql sql(locations.historyFile);
    EXPECT_EQ(sql.value("PRAGMA user_version").toInt(), HistorySchema::Version);
    // The upgrade has no record of when old rows became live, so both get the time they were
    // saved.
    EXPECT_EQ(sql.value("SELECT count(*) FROM database_versions WHERE became_live_at = saved_at").toInt(), 2);
    const QList<DatabaseVersion> listed = versions(*store);
    ASSERT_EQ(listed.size(), 2);
    for (const DatabaseVersion &version : listed)
        EXPECT_EQ(version.becameLiveAt, version.savedAt) << version.id;
    // Opening again changes nothing more.
    store.reset();
    // The store returned here is closed at once; the plain connection stays open and reads what
    // that opening left.
    ASSERT_TRUE(openStore());
    EXPECT_EQ(sql.value("SELECT count(*) FROM database_versions WHERE became_live_at = saved_at").toInt(), 2);
}

TEST_F(DatabaseStoreTest, UseWritesTheExactBytesAndRecordsARestore)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    // Bytes a rewrite would change: Windows-1252, no line end at the end, a quoted comma.
    const QByteArray older = "http://caf\xe9.example/ffa\n\"http://b.example/a,b\"";
    const QByteArray newer = listOf({page(7)});
    // The id is kept because the restore must name it as its parent.
    const qint64 olderId = importBytes(*store, older).version.id;
    importBytes(*store, newer);

    const auto used = store->use(olderId);
    ASSERT_TRUE(used.ok()) << used.error().toStdString();
    EXPECT_EQ(liveBytes(), older);
    EXPECT_TRUE(used.value().newVersion);
    EXPECT_EQ(used.value().version.source, VersionSource::Restored);
    EXPECT_EQ(used.value().version.parent, olderId);
    // The older list has two pages, as the comma inside the quotes does not split the address, and
    // shares none with the newer list of one page: 2 added, 1 removed.
    EXPECT_EQ(used.value().added, 2);
    EXPECT_EQ(used.value().removed, 1);
    const QList<DatabaseVersion> listed = versions(*store);
    // Newest first: the restore, the newer list, the older list. The first and last have the same
    // digest, yet only the restore is live.
    ASSERT_EQ(listed.size(), 3);
    EXPECT_TRUE(listed[0].live);
    EXPECT_EQ(listed[0].sha256, Sha256Hex(older));
    EXPECT_FALSE(listed[2].live);
    // The restore shares the file of the version it came from.
    EXPECT_EQ(keptFiles().size(), 2);

    // Already live: nothing to write or record.
    const auto again = store->use(olderId);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again.value().newVersion);
    // The id asked for is not that of the live row, but its bytes are live, so the answer is the
    // restore made before.
    EXPECT_EQ(again.value().version.id, listed[0].id);
    EXPECT_EQ(versions(*store).size(), 3);

    // An id that no row has is an error, not an empty success.
    EXPECT_FALSE(store->use(99).ok());
}

TEST_F(DatabaseStoreTest, TheNewestTwentyAndTheLiveOneAreKept)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    // Ids count from 1 and pages from 0, so page(i) gets id i + 1. Of ids 1 to 25 the newest
    // twenty are 6 to 25, which makes 6 the last one listed.
    for (int i = 0; i < 25; ++i)
        importBytes(*store, listOf({page(i)}));
    QList<DatabaseVersion> listed = versions(*store);
    ASSERT_EQ(listed.size(), DatabaseStore::KeptVersions);
    EXPECT_EQ(listed.last().id, 6);
    EXPECT_EQ(keptFiles().size(), DatabaseStore::KeptVersions);
    // page(4) had id 5, the newest of those dropped; its file must go with its row.
    EXPECT_EQ(readFile(locations.versionFile(Sha256Hex(listOf({page(4)})))), "(missing)");

    // The oldest, made live again, outlives the newest twenty.
    ASSERT_TRUE(store->use(6).ok());
    listed = versions(*store);
    // The restore gets id 26, so the newest twenty are 7 to 26. Version 6, whose bytes are live,
    // stays as one more.
    ASSERT_EQ(listed.size(), DatabaseStore::KeptVersions + 1);
    EXPECT_EQ(listed.last().id, 6);
    EXPECT_TRUE(listed.first().live);

    // Once another is live, the restore alone keeps the file they share, and loses its parent.
    importBytes(*store, listOf({page(100)}));
    listed = versions(*store);
    ASSERT_EQ(listed.size(), DatabaseStore::KeptVersions);
    // The import gets id 27, so ids 8 to 27 remain. Both 6 and 7 go, and the restore, 26, is now
    // at index 1.
    EXPECT_EQ(listed.last().id, 8);
    EXPECT_EQ(listed[1].source, VersionSource::Restored);
    EXPECT_EQ(listed[1].parent, std::nullopt);
    // page(5) is the content of the dropped version 6. Its file must survive, because the restore
    // still needs it.
    EXPECT_EQ(readFile(locations.versionFile(listed[1].sha256)), listOf({page(5)}));
    EXPECT_EQ(keptFiles().size(), DatabaseStore::KeptVersions);
}

TEST_F(DatabaseStoreTest, VersionsAreNamedByIdOrByTheBeginningOfTheirDigest)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    const DatabaseVersion first = importBytes(*store, listOf({page(1)})).version;
    const DatabaseVersion second = importBytes(*store, listOf({page(2)})).version;

    // The same text argument takes an id or a digest, so the id is passed as a string.
    const auto byId = store->named(QString::number(second.id));
    ASSERT_TRUE(byId.ok());
    ASSERT_EQ(byId.value().size(), 1);
    EXPECT_EQ(byId.value()[0].sha256, second.sha256);
    EXPECT_TRUE(byId.value()[0].live);

    // Twelve characters are enough to find one version, and capitals match although the digest is
    // stored as it came from the hash.
    const auto byDigest = store->named(first.sha256.left(12).toUpper());
    ASSERT_TRUE(byDigest.ok());
    ASSERT_EQ(byDigest.value().size(), 1);
    EXPECT_EQ(byDigest.value()[0].id, first.id);

    // Text that names nothing gives a successful, empty list and not an error.
    EXPECT_TRUE(store->named(QStringLiteral("zz")).value().isEmpty());
    // "99" could also begin a digest, so a match is allowed as long as it is not for id 99, which
    // no version has.
    EXPECT_TRUE(store->named(QStringLiteral("99")).value().isEmpty() || store->named("99").value()[0].id != 99);
}

TEST_F(DatabaseStoreTest, ExportWritesTheLiveBytesUnchanged)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    const QString target = TestEnvironment::home() + QStringLiteral("/exported.vl");
    // exportTo returns an error or nothing, so a value here means failure: there is no live list
    // yet to export.
    EXPECT_TRUE(store->exportTo(target).has_value());

    // A byte order mark, an empty line, leading spaces and a trailing field: details that parsing
    // and writing the list anew could lose.
    const QByteArray live = "\xEF\xBB\xBFhttp://a.example/ffa\r\n\r\n  http://b.example/ffa ,x";
    writeLive(live);
    // The target exists already, so the export must replace it whole.
    TestEnvironment::writeFile(target, "older export");
    EXPECT_EQ(store->exportTo(target), std::nullopt);
    EXPECT_EQ(readFile(target), live);
}

} // namespace
