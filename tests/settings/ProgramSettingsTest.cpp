/*
 * Checks the settings store through its static calls: Save hands back an error text only when it
 * fails, and Get answers with empty text for an entry it does not find. The cases share entry
 * names and clear nothing between them, so the first and last need a folder where no settings have
 * been saved yet.
 */
#include "settings/ProgramSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

TEST(ProgramSettings, MissingEntryReadsAsEmptyText)
{
    EXPECT_EQ(ProgramSettings::Get("inet", "proxy"), QString());
    EXPECT_EQ(ProgramSettings::Get("inet", "Timeout"), QString());
}

TEST(ProgramSettings, NamesMatchWithoutRegardToCase)
{
    ASSERT_FALSE(ProgramSettings::Save("inet", "timeout", "30"));
    EXPECT_EQ(ProgramSettings::Get("inet", "Timeout"), "30");
    EXPECT_EQ(ProgramSettings::Get("INET", "TIMEOUT"), "30");

    // Saving under another spelling must replace the entry: 30 was stored as timeout, and after
    // Timeout is set to 45 the lower-case name reads 45.
    ASSERT_FALSE(ProgramSettings::Save("Inet", "Timeout", "45"));
    EXPECT_EQ(ProgramSettings::Get("inet", "timeout"), "45");
}

TEST(ProgramSettings, ValuesAreKeptExactlyAndAnEmptyValueStaysAnEntry)
{
    // Outer blanks, a comma and quotes are what INI text can trim, split or unquote.
    const QString proxy = QStringLiteral(" http://proxy.example:8080, \"quoted\" ");
    ASSERT_FALSE(ProgramSettings::Save("inet", "proxy", proxy));
    EXPECT_EQ(ProgramSettings::Get("inet", "proxy"), proxy);

    ASSERT_FALSE(ProgramSettings::Save("inet", "proxy", ""));
    EXPECT_EQ(ProgramSettings::Get("inet", "proxy"), QString());
    EXPECT_TRUE(QFileInfo(ProgramSettings::filePath()).isFile());
}

TEST(ProgramSettings, LivesInTheUsersConfigurationFolder)
{
    EXPECT_EQ(ProgramSettings::filePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/velocast3/settings.ini");
}

TEST(ProgramSettings, AStoreThatCannotBeWrittenIsReportedWithTheFileName)
{
    // A folder where the file should be cannot be replaced, not even by root.
    ASSERT_TRUE(QDir().mkpath(ProgramSettings::filePath()));

    const auto error = ProgramSettings::Save("inet", "timeout", "30");

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QDir::toNativeSeparators(ProgramSettings::filePath()))) << error->toStdString();
    // The refused value must not linger in memory and be read back as if stored.
    EXPECT_EQ(ProgramSettings::Get("inet", "Timeout"), QString());
}
