/*
 * Checks how a user's own file becomes the live list. importPreview() reads and judges the file
 * without an open store, and import() then stores the bytes the preview holds. The first tests
 * check what the preview counts and how many examples it keeps, the next one checks the live list
 * and the version after an import. The last two hand over files that must be refused, which
 * happens in the preview, before the store is involved.
 */
#include "support/StoreFixture.h"

#include "core/storage/DatabaseSizeLimit.h"
#include "core/text/Sha256.h"

#include "support/FilePermissionsEnforced.h"
#include "support/TestEnvironment.h"

#include <functional>

namespace {

class DatabaseImportTest : public StoreFixture
{
};

TEST_F(DatabaseImportTest, ThePreviewCountsWhatARunWouldMeet)
{
    // Seven entries, because the blank line counts as an empty one. a.example stands three times
    // and b.example once, which makes four web addresses; the two ftp entries and the empty one
    // are the others.
    const QByteArray own = "http://a.example/\r\nhttps://b.example/\r\nftp://c.example/\r\nhttp://a.example/\r\n"
                           "\r\nhttp://a.example/\r\nftp://c.example/\r\n";
    const auto preview = DatabaseStore::importPreview(writeOwnFile("own.txt", own));
    ASSERT_TRUE(preview.ok()) << preview.error().toStdString();
    EXPECT_EQ(preview.value().bytes, own);
    EXPECT_EQ(preview.value().sha256, Sha256Hex(own));
    EXPECT_EQ(preview.value().entries, 7);
    EXPECT_EQ(preview.value().webAddresses, 4);
    EXPECT_EQ(preview.value().otherEntries, QStringList({"ftp://c.example/", "", "ftp://c.example/"}));
    EXPECT_EQ(preview.value().duplicates, QStringList({"http://a.example/", "ftp://c.example/"}));
    EXPECT_EQ(preview.value().repeatedEntries, 3);
}

TEST_F(DatabaseImportTest, ThePreviewCountsEveryEntryAndKeepsOnlyTheExamplesItShows)
{
    // 250 entries that are no web address, of which the first 120 stand twice.
    QByteArray own = "http://a.example/";
    for (int entry = 0; entry < 250; ++entry)
        own += ",bad" + QByteArray::number(entry);
    // The quotes are not part of the entry, so "bad0" on its own line repeats the bad0 from the
    // comma-separated line. Together that is 1 + 250 + 120 = 371 entries.
    for (int entry = 0; entry < 120; ++entry)
        own += "\r\n\"bad" + QByteArray::number(entry) + "\"";
    const auto preview = DatabaseStore::importPreview(writeOwnFile("own.txt", own));
    ASSERT_TRUE(preview.ok()) << preview.error().toStdString();
    EXPECT_EQ(preview.value().entries, 371);
    EXPECT_EQ(preview.value().webAddresses, 1);
    EXPECT_EQ(preview.value().otherEntryCount, 370);
    EXPECT_EQ(preview.value().duplicateCount, 120);
    EXPECT_EQ(preview.value().repeatedEntries, 120);
    // The counts above cover the whole file, while these lists stop at ShownExamples. That limit
    // must stay at 120 or below for this test, since there are no more duplicates than that. Both
    // checks are fatal because the loop indexes that far.
    ASSERT_EQ(preview.value().otherEntries.size(), ImportPreview::ShownExamples);
    ASSERT_EQ(preview.value().duplicates.size(), ImportPreview::ShownExamples);
    for (int entry = 0; entry < ImportPreview::ShownExamples; ++entry) {
        EXPECT_EQ(preview.value().otherEntries[entry], QStringLiteral("bad%1").arg(entry));
        EXPECT_EQ(preview.value().duplicates[entry], QStringLiteral("bad%1").arg(entry));
    }
}

TEST_F(DatabaseImportTest, ImportStoresTheBytesUnchangedAsLotVlAndAsAVersion)
{
    writeLive(listOf({page(1)}));
    auto store = openStore();
    ASSERT_TRUE(store);
    // Byte e9 followed by a dot is not valid UTF-8, the line ends in a bare LF, and the last line
    // has no end at all. Any re-encoding or tidying on the way would change the bytes and the
    // hash.
    const QByteArray own = "http://caf\xe9.example/\n\"http://b.example/a,b\"";
    const auto preview = DatabaseStore::importPreview(writeOwnFile("own.txt", own));
    ASSERT_TRUE(preview.ok());
    const auto imported = store->import(preview.value());
    ASSERT_TRUE(imported.ok()) << imported.error().toStdString();
    EXPECT_EQ(liveBytes(), own);
    EXPECT_EQ(readFile(locations.versionFile(Sha256Hex(own))), own);
    EXPECT_EQ(imported.value().version.source, VersionSource::Imported);
    // The quoted address with a comma is one entry, so two are added; the page that was live
    // before is the one removed.
    EXPECT_EQ(imported.value().added, 2);
    EXPECT_EQ(imported.value().removed, 1);
    EXPECT_EQ(versions(*store).size(), 2);
}

TEST_F(DatabaseImportTest, AFileThatCannotBeADatabaseIsRefusedWithItsNameAndReason)
{
    const QString home = TestEnvironment::home();
    const struct {
        const char *name;
        // A function rather than a path, so that each file is made when its row comes up.
        std::function<QString()> make;
        const char *reason;
    } cases[] = {
        {"missing", [&] { return home + "/none.txt"; }, "there is no such file"},
        {"empty", [&] { return writeOwnFile("empty.txt", {}); }, "it is empty"},
        {"folder",
         [&] {
             QDir().mkpath(home + "/folder.txt");
             return home + "/folder.txt";
         },
         "it is a folder"},
        {"device", [] { return QStringLiteral("/dev/null"); }, "it is not a regular file"},
        {"no web address", [&] { return writeOwnFile("words.txt", "just,some\r\nwords\r\nftp://x.example/\r\n"); },
         "it holds no web address"},
        {"too large",
         [&] {
             const QString path = writeOwnFile("large.txt", "http://a.example/\r\n");
             // Grows the file to one byte past the limit. The web address at its front stays, so
             // the size is the only ground for refusing it.
             QFile::resize(path, MaximumDatabaseBytes + 1);
             return path;
         },
         "it is larger than 64 MiB"},
    };
    for (const auto &c : cases) {
        const QString file = c.make();
        const auto preview = DatabaseStore::importPreview(file);
        ASSERT_FALSE(preview.ok()) << c.name;
        // The message must start with the full path in the platform's own separators, and the
        // reason follows after the colon.
        EXPECT_TRUE(preview.error().startsWith("Cannot import " + QDir::toNativeSeparators(file) + ": "))
            << c.name << ": " << preview.error().toStdString();
        EXPECT_TRUE(preview.error().contains(QLatin1String(c.reason)))
            << c.name << ": " << preview.error().toStdString();
    }
}

TEST_F(DatabaseImportTest, AnUnreadableFileIsRefused)
{
    const QString file = writeOwnFile("secret.txt", "http://a.example/\r\n");
    // The owner may write but not read. The content would pass as a list, so the failed read is
    // what the preview must report.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    FilePermissionsEnforced enforced;
    const auto preview = DatabaseStore::importPreview(file);
    ASSERT_FALSE(preview.ok());
    EXPECT_TRUE(preview.error().contains("secret.txt")) << preview.error().toStdString();
    EXPECT_TRUE(preview.error().contains("Permission denied")) << preview.error().toStdString();
}

} // namespace
