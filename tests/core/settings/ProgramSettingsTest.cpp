/*
 * Drives the settings store through Save() and Get() and through the bytes of settings.ini. A new
 * ProgramSettings is made for each call, so a value that reads back has gone through the file and
 * not just through one object's memory. Save() returns an optional error text, which is why
 * success is written as ASSERT_FALSE or as equality with std::nullopt. The later tests put a
 * folder, a pipe, a dangling link or random bytes where the file belongs and check what is read,
 * reported and left in place.
 */
#include "core/settings/ProgramSettings.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

TEST(ProgramSettings, MissingEntryReadsAsEmptyText)
{
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "proxy"), QString());
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), QString());
}

TEST(ProgramSettings, NamesMatchWithoutRegardToCase)
{
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "30"));
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), "30");
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("INET", "TIMEOUT"), "30");

    // The other spelling must hit the entry saved above: if it made a second one, the lower-case
    // read could still give 30.
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("Inet", "Timeout", "45"));
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "timeout"), "45");
}

TEST(ProgramSettings, AFileEditedByHandIsReadWhateverTheCaseOfItsNamesAndCommasInItsValues)
{
    // The case of section and key is ignored, CR LF is accepted, and blanks around the equals sign
    // and at the end of the value go while the one after a comma stays. An unquoted comma would
    // make a list in Qt's INI format, yet a,b must come back as one text. In the last row proxy
    // belongs to another section, so inet has none.
    const struct {
        const char *file;
        const char *key;
        QString value;
    } cases[] = {
        {"[Inet]\nTimeout=45\n", "Timeout", "45"},
        {"[INET]\r\nTIMEOUT = 45\r\n", "Timeout", "45"},
        {"[Inet]\nProxy=http://127.0.0.1:3128\n", "proxy", "http://127.0.0.1:3128"},
        // The program's own spelling holds what it saved last.
        {"[Inet]\nTimeout=45\n[inet]\ntimeout=12\n", "Timeout", "12"},
        {"[inet]\nproxy=a,b\n", "proxy", "a,b"},
        {"[Inet]\nPROXY = http://a.test:1, http://b.test:2 \ntimeout=7\n", "proxy", "http://a.test:1, http://b.test:2"},
        {"[inet]\nproxy=\"a,b\"\n", "proxy", "a,b"},
        {"[other]\nproxy=a,b\n[inet]\ntimeout=5\n", "proxy", ""},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.file);
        TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, entry.file);
        EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", QString::fromLatin1(entry.key)),
                  entry.value);
    }
}

TEST(ProgramSettings, SavingKeepsWritingLowerCaseNamesAndQuotesACommaSoItReadsBack)
{
    TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, "[Inet]\nTimeout=45\n");
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "60"));
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "proxy", "a,b"));
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), "60");
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "proxy"), "a,b");

    QFile file(TestEnvironment::locations().settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    // The saved entries stand under the lower-case section, proxy before timeout. Only this part
    // is searched for, so the test leaves open whether the old [Inet] section is still in the
    // file.
    EXPECT_TRUE(contents.contains("[inet]\nproxy=\"a,b\"\ntimeout=60\n")) << contents.toStdString();
}

TEST(ProgramSettings, ValuesAreKeptExactlyAndAnEmptyValueStaysAnEntry)
{
    // Outer blanks, a comma and double quotes: written bare, the value would lose its trailing
    // blank when read, as a row of the hand-edited files shows.
    const QString proxy = QStringLiteral(" http://proxy.example:8080, \"quoted\" ");
    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "proxy", proxy));
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "proxy"), proxy);

    ASSERT_FALSE(ProgramSettings(TestEnvironment::locations()).Save("inet", "proxy", ""));
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "proxy"), QString());
    EXPECT_TRUE(QFileInfo(TestEnvironment::locations().settingsFile).isFile());
}

TEST(ProgramSettings, LivesInTheUsersConfigurationFolder)
{
    EXPECT_EQ(TestEnvironment::locations().settingsFile,
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/velocast3/settings.ini");
}

TEST(ProgramSettings, AStoreThatIsNoFileReadsAsEmptyAndEverySaveIsReportedWithTheFileName)
{
    const QString path = TestEnvironment::locations().settingsFile;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // None of these can be replaced by the store, not even by root; nobody writes to the pipe.
    const struct {
        const char *name;
        // Creates the obstacle at path and tells whether that worked. The link target is relative,
        // so it is looked up beside the link, where no folder called missing exists.
        std::function<bool()> make;
    } cases[] = {
        {"a folder", [&] { return QDir().mkpath(path); }},
        {"a pipe", [&] { return mkfifo(name.constData(), 0600) == 0; }},
        {"a link into a missing folder", [&] { return symlink("missing/settings.ini", name.constData()) == 0; }},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Clears what the case before left, whichever kind it is; remove_all() does not follow a
        // link and accepts a name that is not there.
        std::filesystem::remove_all(name.constData());
        ASSERT_TRUE(entry.make());
        struct stat before {
        };
        // lstat() describes the link itself, where stat() would fail on its missing target.
        ASSERT_EQ(lstat(name.constData(), &before), 0);

        EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), QString());
        const auto error = ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "30");

        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(QDir::toNativeSeparators(path))) << error->toStdString();
        EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), QString());
        struct stat after {
        };
        ASSERT_EQ(lstat(name.constData(), &after), 0);
        // Equal mode and inode show that the save neither replaced the obstacle nor changed its
        // type or permissions.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    std::filesystem::remove_all(name.constData());
}

TEST(ProgramSettings, AStoreHoldingJunkReadsWhatItCanAndTakesTheNextSave)
{
    QByteArray junk(64 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so the check that no Timeout is found in
    // them cannot change by chance.
    QRandomGenerator random(11);
    for (char &byte : junk)
        byte = static_cast<char>(random.bounded(256));
    const auto writeStore = [](const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(TestEnvironment::locations().settingsFile).absolutePath());
        QFile file(TestEnvironment::locations().settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };

    writeStore(junk);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), QString());
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "30"), std::nullopt);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), "30");

    // An entry among the junk is read, and kept when another is saved.
    writeStore("[inet]\nproxy=http://127.0.0.1:3128\n" + junk);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "proxy"), "http://127.0.0.1:3128");
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "45"), std::nullopt);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "proxy"), "http://127.0.0.1:3128");
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get("inet", "Timeout"), "45");

    // Junk must not hide a write that fails.
    writeStore(junk);
    Failure error;
    {
        // The limit lies far below the 65536 bytes already stored. The block ends before the file
        // is read back, so the limit is meant for the save alone.
        FileSizeLimit limit(4096);
        error = ProgramSettings(TestEnvironment::locations()).Save("inet", "timeout", "30");
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QDir::toNativeSeparators(TestEnvironment::locations().settingsFile)))
        << error->toStdString();
    QFile file(TestEnvironment::locations().settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed save must leave the old bytes complete, which truncating the file and writing in
    // place would not.
    EXPECT_EQ(file.readAll(), junk);
}
