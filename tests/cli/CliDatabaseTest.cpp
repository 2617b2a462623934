/*
 * Exercises the database commands of velocast-cli and its update-database through child processes,
 * and checks the store of list versions they share. A test puts bytes in place by a download from
 * the sandbox server or by writing the live file directly, runs a command, and then compares views
 * such as the live file, the listing as JSON, and the copy kept under the SHA-256 of its bytes.
 * Version ids count up from 1 and the listing puts the newest first, so the order of the steps in
 * a test decides the ids and indexes it expects.
 */
#include "CliFixture.h"
#include "TerminalRun.h"
#include "core/storage/DataLocations.h"
#include "core/text/Sha256.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

const char *const DatabasePath = "/-update-/a-cgi.txt";

class CliDatabaseTest : public CliFixture
{
protected:
    // A file that cannot be opened gives a marker instead of an empty array, so it is told apart
    // from an empty file and shows up in the failed comparison.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    static QByteArray liveBytes() { return readFile(TestEnvironment::locations().liveFile); }

    // Downloads body through update-database, as a cron job would.
    CliProcess::Result download(const QByteArray &body)
    {
        server.setPage(DatabasePath, body.toStdString());
        const auto result = CliProcess::run({"update-database"});
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return result;
    }

    // One object per version, newest first: index 0 is the version stored last, whether or not it
    // is the live one.
    QList<QJsonObject> listed()
    {
        const auto result = CliProcess::run({"database", "list", "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return jsonLines(result.out);
    }
};

TEST_F(CliDatabaseTest, TwoDownloadsOfDifferentListsAreTwoVersionsAndTheirDiff)
{
    EXPECT_EQ(download(pages({1, 2, 3})).out, "Engine database updated: 3 pages (+3, -0)\n");
    // Counts compare the lists as sets of pages: going from 1, 2, 3 to 4, 2, 1, 5 adds 4 and 5 and
    // removes 3, and the changed order counts for nothing.
    EXPECT_EQ(download(pages({4, 2, 1, 5})).out, "Engine database updated: 4 pages (+2, -1)\n");

    const QList<QJsonObject> versions = listed();
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0]["id"].toInt(), 2);
    EXPECT_EQ(versions[0]["source"].toString(), "download");
    EXPECT_EQ(versions[0]["live"].toBool(), true);
    EXPECT_EQ(versions[0]["pages"].toInt(), 4);
    EXPECT_EQ(versions[0]["web_addresses"].toInt(), 4);
    EXPECT_EQ(versions[0]["added"].toInt(), 2);
    EXPECT_EQ(versions[0]["removed"].toInt(), 1);
    EXPECT_EQ(versions[0]["sha256"].toString(), Sha256Hex(pages({4, 2, 1, 5})));
    EXPECT_EQ(versions[1]["live"].toBool(), false);
    EXPECT_EQ(readFile(TestEnvironment::locations().versionFile(versions[1]["sha256"].toString())), pages({1, 2, 3}));

    const QByteArray expected = "- " + pageAddress(3).toUtf8() + "\n+ " + pageAddress(4).toUtf8() + "\n+ "
                                + pageAddress(5).toUtf8() + "\n";
    // Names left out are filled in: here all three forms compare version 1 with version 2, which
    // is both the newest and the live one.
    for (const QStringList &arguments : {QStringList{"database", "diff"}, QStringList{"database", "diff", "1"},
                                         QStringList{"database", "diff", "1", "2"}}) {
        const auto diff = CliProcess::run(arguments);
        EXPECT_EQ(diff.exitCode, 0) << diff.err.toStdString();
        EXPECT_EQ(diff.out, expected) << arguments.join(' ').toStdString();
    }
    const auto reversed = CliProcess::run({"database", "diff", "2", "1"});
    EXPECT_EQ(reversed.out, "- " + pageAddress(4).toUtf8() + "\n- " + pageAddress(5).toUtf8() + "\n+ "
                                + pageAddress(3).toUtf8() + "\n");

    const auto table = CliProcess::run({"database", "list"});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.startsWith("Live  Version  Saved")) << table.out.toStdString();
    const QList<QByteArray> lines = table.out.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("*") && lines[1].contains("+2") && lines[1].contains("-1"))
        << table.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\*\\s+2  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d  download "))
                    .match(QString::fromUtf8(lines[1]))
                    .hasMatch())
        << table.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith("From  SHA-256")) << table.out.toStdString();
    // A terminal of 80 columns keeps the counts and leaves out what matters least.
    const auto [onTerminal, text] = runWithTerminal(80, {"database", "list"}, STDOUT_FILENO);
    EXPECT_EQ(onTerminal.exitCode, 0);
    // A terminal turns each line feed into carriage return and line feed; the return is taken out
    // before measuring because it fills no column.
    for (const QString &line : QString::fromUtf8(text).remove('\r').split('\n'))
        EXPECT_LE(line.size(), 80) << text.toStdString();
    EXPECT_TRUE(text.startsWith("Live  Version  Saved             Source    Pages  !  Added  Removed\r\n"))
        << text.toStdString();

    const auto csv = CliProcess::run({"database", "list", "--csv"});
    EXPECT_TRUE(csv.out.startsWith("live,id,saved_at,source,pages,web_addresses,no_web_address,added,removed,parent,"
                                   "sha256\r\ntrue,2,"))
        << csv.out.toStdString(); // --format names each form; the older switches stay its synonyms.
    for (const auto &[format, synonym] : {std::pair{"csv", "--csv"}, std::pair{"json", "--json"}}) {
        const auto byFormat = CliProcess::run({"database", "list", "--format", format});
        EXPECT_EQ(byFormat.exitCode, 0);
        EXPECT_EQ(byFormat.out, CliProcess::run({"database", "list", synonym}).out) << format;
    }
    EXPECT_EQ(CliProcess::run({"database", "list", "--format", "table"}).out, table.out);
    EXPECT_EQ(CliProcess::run({"database", "list", "--format", "csv", "--json"}).exitCode, 2);
}

TEST_F(CliDatabaseTest, TheSameListDownloadedTwiceIsOneVersion)
{
    download(pages({1, 2}));
    // The new bytes have the digest of the live version, so the download succeeds with nothing
    // added or removed and stores no second version.
    EXPECT_EQ(download(pages({1, 2})).out, "Engine database updated: 2 pages (+0, -0)\n");
    EXPECT_EQ(listed().size(), 1);
}

TEST_F(CliDatabaseTest, UseRestoresTheExactBytesOfAnOlderVersionAndRecordsIt)
{
    // Bytes any rewriting would change: Windows-1252, LF only, a quoted comma, no final line end.
    const QByteArray older = pageAddress(1).toUtf8() + "?caf\xe9\n\"" + pageAddress(2).toUtf8() + "?a,b\"";
    // This becomes version 1 and the next download version 2, so version 1 is no longer live when
    // it is restored. Its byte E9 is not valid UTF-8 before a line feed, and would be lost by
    // decoding the list as UTF-8 and writing it back.
    download(older);
    download(pages({3}));

    const auto used = CliProcess::run({"database", "use", "1"});
    EXPECT_EQ(used.exitCode, 0) << used.err.toStdString();
    // Going back is a step forward in the history: the old bytes become version 3 with parent 1,
    // and the counts are against the list live until then, so two pages come and page 3 goes.
    EXPECT_EQ(used.out, "Engine database restored from version 1 as version 3: 2 pages (+2, -1)\n");
    EXPECT_EQ(liveBytes(), older);
    const QList<QJsonObject> versions = listed();
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions[0]["source"].toString(), "restored");
    EXPECT_EQ(versions[0]["parent"].toInt(), 1);
    EXPECT_EQ(versions[0]["live"].toBool(), true);
    EXPECT_EQ(versions[0]["sha256"].toString(), Sha256Hex(older));

    // By the beginning of its digest, and already live.
    const auto again = CliProcess::run({"database", "use", Sha256Hex(older).left(10)});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    // Versions 1 and 3 hold the same bytes, so the digest fits both; the live one is taken and no
    // version is added.
    EXPECT_EQ(again.out, "Version 3 is the engine database already.\n");
    EXPECT_EQ(listed().size(), 3);
}

TEST_F(CliDatabaseTest, ANumberNamesAnIdOnlyAndADigestNeedsFourCharacters)
{
    // A list whose digest begins with four digits, which must not name it, and one whose
    // digest begins with a letter.
    QByteArray digits;
    QByteArray letter;
    // Tries the lists of page 1, page 2 and so on until both kinds are found. A digest begins with
    // four digits about once in seven, as (10/16)^4 is 0.15, and with a letter more often, so the
    // search is short.
    for (int i = 1; digits.isEmpty() || letter.isEmpty(); ++i) {
        const QByteArray list = pages({i});
        const QString sha256 = Sha256Hex(list);
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}"));
        if (fourDigits.match(sha256).hasMatch() && digits.isEmpty())
            digits = list;
        else if (sha256.front().isLetter() && letter.isEmpty())
            letter = list;
    }
    download(digits);
    download(letter);
    const QByteArray before = liveBytes();
    const struct {
        QString name;
        const char *message;
    } cases[] = {
        // No version has that id: a number never stands for the beginning of a digest.
        {Sha256Hex(digits).left(4), "no database version is named "},
        {"7", "no database version is named 7"},
        {"xyz", "no database version is named xyz"},
        {Sha256Hex(letter).left(3), "is too short to name a database version"},
        {Sha256Hex(letter).left(1).toUpper(), "is too short to name a database version"},
    };
    for (const auto &c : cases) {
        const auto result = CliProcess::run({"database", "diff", c.name});
        EXPECT_EQ(result.exitCode, 2) << c.name.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    EXPECT_EQ(liveBytes(), before);

    // Four characters of a digest are enough; of one that begins with digits, up to a letter.
    const QString digitsSha256 = Sha256Hex(digits);
    // Counts the leading digits, at least four. With a digest beginning 12345a this is 5, so the
    // name below takes six characters, and its letter keeps it from being read as an id.
    const qsizetype firstLetter = std::find_if(digitsSha256.begin(), digitsSha256.end(),
                                               [](QChar c) { return c.isLetter(); })
                                  - digitsSha256.begin();
    const auto used = CliProcess::run({"database", "use", digitsSha256.left(firstLetter + 1)});
    EXPECT_EQ(used.exitCode, 0) << used.err.toStdString();
    EXPECT_EQ(liveBytes(), digits);
    const auto back = CliProcess::run({"database", "use", Sha256Hex(letter).left(4).toUpper()});
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(liveBytes(), letter);
}

TEST_F(CliDatabaseTest, AnErrorPageDownloadedWithStatus200IsAVersionWithAWarning)
{
    download(pages({1}));
    const auto result = download("<html><head><title>Moved</title></head><body>Gone fishing</body></html>\r\n");
    // The page has no comma or line end inside it, so it counts as one entry; the number of pages
    // counts entries, whether or not they are addresses.
    EXPECT_EQ(result.out, "Engine database updated: 1 pages (+1, -1)\n");
    EXPECT_TRUE(result.err.contains("holds no web address")) << result.err.toStdString();

    const QList<QJsonObject> versions = listed();
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0]["web_addresses"].toInt(), 0);
    EXPECT_EQ(versions[0]["no_web_address"].toBool(), true);
    EXPECT_EQ(versions[1]["no_web_address"].toBool(), false);
    const auto table = CliProcess::run({"database", "list"});
    EXPECT_TRUE(table.out.split('\n')[1].contains(" ! ")) << table.out.toStdString();
    EXPECT_TRUE(table.err.contains("no web address")) << table.err.toStdString();
}

// Three real runs against pages that keep failing, fail now and then, or are never tried.
TEST_F(CliDatabaseTest, PruneRemovesThePagesNotAcceptedInEachOfTheirLastRuns)
{
    writeDatabase({1, 2, 3, 4});
    // A fault stays until it is replaced. Over runs 1 to 3 page 2 answers 500, 500, 404 and page 3
    // accepts, then answers 403 twice, while pages 1 and 4 are accepted each time.
    server.setFault(pagePath(2), SandboxServer::Fault{.status = 500});
    for (int run = 1; run <= 3; ++run) {
        if (run == 2)
            server.setFault(pagePath(3), SandboxServer::Fault{.status = 403});
        if (run == 3)
            server.setFault(pagePath(2), SandboxServer::Fault{.status = 404});
        const auto submit = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
        ASSERT_EQ(submit.exitCode, 1) << submit.err.toStdString();
    }
    // Page 5 was never tried; page 2 is listed twice and its entries keep their place.
    const QByteArray live = pages({2, 1, 3, 5, 4, 2});
    TestEnvironment::writeFile(TestEnvironment::locations().liveFile, live);

    const auto dry = CliProcess::run({"database", "prune", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // Page 2 has failed three times and page 3 only twice, which is not enough without
    // --failed-runs. The reason shown is the latest answer, and the 1 counts addresses while the 6
    // counts entries, page 2 being in there twice.
    EXPECT_EQ(dry.out, "- " + pageAddress(2).toUtf8()
                           + "\tHTTP 404 (run 3)\nWould prune 1 of 6 pages; nothing was "
                             "written (--dry-run).\n");
    EXPECT_EQ(liveBytes(), live);
    for (const QJsonObject &version : listed())
        EXPECT_NE(version["source"].toString(), "pruned");

    // Page 3 failed only in the last two runs.
    const auto pruned = CliProcess::run({"database", "prune", "--failed-runs", "2"});
    EXPECT_EQ(pruned.exitCode, 0) << pruned.err.toStdString();
    EXPECT_TRUE(pruned.out.startsWith("- " + pageAddress(2).toUtf8() + "\tHTTP 404 (run 3)\n- "
                                      + pageAddress(3).toUtf8() + "\tHTTP 403 (run 3)\n"))
        << pruned.out.toStdString();
    EXPECT_EQ(liveBytes(), pages({1, 5, 4}));
    const QList<QJsonObject> versions = listed();
    EXPECT_EQ(versions[0]["source"].toString(), "pruned");
    // The list written by hand above was stored as a version of its own before the pruning, so it
    // can be the parent and can still be restored.
    EXPECT_EQ(versions[0]["parent"].toInt(), versions[1]["id"].toInt());
    EXPECT_EQ(versions[1]["sha256"].toString(), Sha256Hex(live));

    const auto nothing = CliProcess::run({"database", "prune"});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_TRUE(nothing.out.startsWith("No page failed")) << nothing.out.toStdString();
}

TEST_F(CliDatabaseTest, ImportStoresTheFileUnchangedAsLotVlAndAsAVersion)
{
    writeDatabase({1});
    // Four entries: the quoted one is a single address although it holds a comma, the mailto entry
    // is no web address, and the last repeats the first.
    const QByteArray own =
        "http://a.example/ffa\nmailto:me@example.com\n\"http://b.example/x,y\"\nhttp://a.example/ffa";
    const QString file = ownFile("own list.txt", own);

    // The list put in place without the program is kept first, as version 1, so the import becomes
    // version 2.
    const auto imported = CliProcess::run({"database", "import", file});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // The 3 web addresses include the repeated one, but the change counts distinct entries: two
    // addresses and the mailto come, page 1 goes, which gives +3 and -1.
    EXPECT_EQ(imported.out, QDir::toNativeSeparators(file).toUtf8()
                                + ": 4 entries, 3 web addresses, 1 other entries, 1 repeated entries\n"
                                  "  not a web address: mailto:me@example.com\n"
                                  "  repeated: http://a.example/ffa\n"
                                  "Engine database imported as version 2: 4 pages (+3, -1)\n");
    EXPECT_EQ(liveBytes(), own);
    QList<QJsonObject> versions = listed();
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0]["source"].toString(), "imported");
    EXPECT_EQ(versions[0]["sha256"].toString(), Sha256Hex(own));
    EXPECT_EQ(readFile(TestEnvironment::locations().versionFile(Sha256Hex(own))), own);

    ASSERT_EQ(CliProcess::run({"database", "use", "1"}).exitCode, 0);
    const auto again = CliProcess::run({"database", "import", file});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The use command stored version 3, but importing bytes that are kept as version 2 makes that
    // version live again and adds none, so the newest is not always the live one.
    EXPECT_TRUE(again.out.endsWith("Already kept; the engine database is again version 2: 4 pages (+3, -1)\n"))
        << again.out.toStdString();
    EXPECT_EQ(liveBytes(), own);
    EXPECT_EQ(listed().size(), 3);
}

TEST_F(CliDatabaseTest, AFileThatCannotBeImportedChangesNothing)
{
    writeDatabase({1, 2});
    const QByteArray before = liveBytes();
    const QString home = TestEnvironment::home();
    QDir().mkpath(home + "/a folder");
    const QString unreadable = ownFile("unreadable.txt", "http://a.example/\r\n");
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    const struct {
        QString file;
        const char *reason;
    } cases[] = {
        {ownFile("empty.txt", {}), "it is empty"},
        {home + "/a folder", "it is a folder"},
        {ownFile("words.txt", "no,addresses\r\nhere\r\n"), "it holds no web address"},
        {unreadable, "Permission denied"},
    };
    // Listing keeps a live list that was written by hand, so taking this count first puts that
    // version on both sides of the comparison.
    const qsizetype versionsBefore = listed().size();
    for (const auto &c : cases) {
        // Built by hand instead of through run, because the setup has to be in place before the
        // child starts; it changes the child alone.
        CliProcess process;
        // Root reads any file; without these two capabilities it meets the permissions too.
        process.setChildSetup([] {
            // Dropping a capability from the bounding set takes it from root when the next program
            // is executed. Without the right to do this the call fails, which changes nothing: an
            // ordinary user lacks both capabilities anyway.
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        });
        process.start({"database", "import", c.file});
        const auto result = process.waitForEnd();
        EXPECT_EQ(result.exitCode, 1) << c.reason;
        EXPECT_TRUE(result.err.startsWith("velocast-cli database import: cannot import "
                                          + QDir::toNativeSeparators(c.file).toUtf8() + ": "))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.reason)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_EQ(liveBytes(), before);
    }
    EXPECT_EQ(listed().size(), versionsBefore);
}

TEST_F(CliDatabaseTest, ExportWritesTheLiveBytesExactly)
{
    // A byte order mark, a blank line, spaces around an address and a trailing comma without a
    // line end could all be lost if the list were parsed and written anew.
    const QByteArray live = "\xEF\xBB\xBF" + pageAddress(1).toUtf8() + "\r\n\r\n  " + pageAddress(2).toUtf8() + " ,";
    TestEnvironment::writeFile(TestEnvironment::locations().liveFile, live);
    const QString target = TestEnvironment::home() + "/copy.vl";
    TestEnvironment::writeFile(target, "an older copy");

    const auto result = CliProcess::run({"database", "export", target});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readFile(target), live);
    EXPECT_EQ(liveBytes(), live);
}

TEST_F(CliDatabaseTest, ExportWritesOnlyToARegularFileOutsideTheDataFolder)
{
    const QByteArray live = pages({1, 2});
    TestEnvironment::writeFile(TestEnvironment::locations().liveFile, live);
    const DataLocations locations = TestEnvironment::locations();
    // Run for its effect: listing stores the live list written by hand, which creates the kept
    // file used as a target below.
    ASSERT_EQ(CliProcess::run({"database", "list"}).exitCode, 0);
    const QString kept = locations.versionFile(Sha256Hex(live));
    ASSERT_EQ(readFile(kept), live);

    const QString home = TestEnvironment::home();
    QDir().mkpath(home + "/a folder");
    const QString fifo = home + "/fifo";
    // Opening a FIFO for writing waits for a reader, and there is none, so an export that did not
    // look first would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A device of its own: were it replaced, no other program would notice.
    const QString device = home + "/null";
    // Making a device node needs privileges. Where that fails, the two device cases below use the
    // FIFO, so the table keeps its length.
    const bool haveDevice = mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString older = home + "/older.vl";
    TestEnvironment::writeFile(older, "an older copy");
    const struct {
        QString link;
        QString target;
    } links[] = {
        {home + "/to-lot.vl", TestEnvironment::locations().liveFile},
        {home + "/to-fifo", fifo},
        {home + "/to-device", device},
        {home + "/to-older.vl", older},
        {home + "/to-nothing", home + "/nothing"},
        {home + "/data-folder", QFileInfo(TestEnvironment::locations().liveFile).path()},
    };
    for (const auto &link : links)
        ASSERT_TRUE(QFile::link(link.target, link.link)) << link.link.toStdString();

    // The same words are expected when a link leads into the data folder, so the place is judged
    // by where the name ends up, not by how it is written.
    const QString own = "it is in Velocast's own data folder, where only Velocast writes";
    const struct {
        QString target;
        int exitCode;
        QString message;
    } cases[] = {
        {"", 2, "database export needs the FILE to write; an empty name names none"},
        {TestEnvironment::locations().liveFile, 1, own},
        {kept, 1, own},
        {locations.versionsFolder + "/new.vl", 1, own},
        {locations.historyFile, 1, own},
        {home + "/to-lot.vl", 1, own},
        {home + "/data-folder/databases/x.vl", 1, own},
        {home + "/a folder", 1, "it is a folder"},
        {fifo, 1, "it is not a regular file"},
        {home + "/to-fifo", 1, "it is not a regular file"},
        {haveDevice ? device : fifo, 1, "it is not a regular file"},
        {haveDevice ? home + "/to-device" : home + "/to-fifo", 1, "it is not a regular file"},
        {home + "/to-nothing", 1, "it is a link to a file that does not exist"},
        {home + "/missing/copy.vl", 1, "the folder " + QDir::toNativeSeparators(home + "/missing") + " does not exist"},
        {home + "/copy.vl", 0, {}},
        {home + "/to-older.vl", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const auto result = CliProcess::run({"database", "export", c.target});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // The two successful cases expect an empty message, which any text contains; for them the
        // status and the files checked below decide.
        EXPECT_TRUE(result.err.contains(c.message.toUtf8())) << result.err.toStdString();
    }
    EXPECT_EQ(liveBytes(), live);
    EXPECT_EQ(readFile(kept), live);
    // A refused export creates nothing: no file among the versions, no missing folder, and no
    // target for the link that led nowhere.
    EXPECT_FALSE(QFile::exists(locations.versionsFolder + "/new.vl"));
    EXPECT_FALSE(QFileInfo::exists(home + "/missing"));
    EXPECT_FALSE(QFileInfo::exists(home + "/nothing"));
    // The FIFO and the device must still be what they were; renaming a finished temporary file
    // over them would have left regular files.
    EXPECT_TRUE(QFileInfo(fifo).isSymLink() || !QFileInfo(fifo).isFile());
    if (haveDevice) {
        EXPECT_FALSE(QFileInfo(device).isFile());
    }
    EXPECT_EQ(readFile(home + "/copy.vl"), live);
    // Through a link to a regular file: that file takes the copy, and the link stays.
    EXPECT_EQ(readFile(older), live);
    EXPECT_TRUE(QFileInfo(home + "/to-older.vl").isSymLink());
}

} // namespace
