/*
 * Checks how the [run] section of settings.ini becomes RunSettings: read() gives settings together
 * with a note for each value it refused, and what save() writes must come back from read()
 * unchanged.
 */
#include "core/settings/RunSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(RunSettings, AStoredValueOutsideItsRangeReadsAsTheDefaultWithANote)
{
    // 64 connections are taken, while 65 and 0 give the default 1 and a note. Bad hours give no
    // value, and each refused entry counts, so two zeros make 2 notes. An entry left empty counts
    // as unset and makes none.
    const struct {
        const char *file;
        int connections;
        std::optional<int> repostHours;
        int notes;
    } cases[] = {
        {"", 1, std::nullopt, 0},
        {"[run]\nconnections=16\nrepost_after_hours=24\n", 16, 24, 0},
        {"[RUN]\nConnections= 64 \n", 64, std::nullopt, 0},
        {"[run]\nconnections=65\n", 1, std::nullopt, 1},
        {"[run]\nconnections=0\nrepost_after_hours=0\n", 1, std::nullopt, 2},
        {"[run]\nconnections=many\nrepost_after_hours=a day\n", 1, std::nullopt, 2},
        {"[run]\nconnections=\nrepost_after_hours=\n", 1, std::nullopt, 0},
        {"[run]\nconnections=2.5\nrepost_after_hours=-3\n", 1, std::nullopt, 2},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.file);
        TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, entry.file);
        const RunSettings::Read read = RunSettings::read(TestEnvironment::locations());
        EXPECT_EQ(read.settings.connections, entry.connections);
        EXPECT_EQ(read.settings.repostAfterHours, entry.repostHours);
        EXPECT_EQ(read.notes.size(), entry.notes) << read.notes.join('\n').toStdString();
    }
}

TEST(RunSettings, WhatIsSavedIsReadBack)
{
    // The second round saves over the first, so an unset repost time has to clear the stored 24; a
    // save that skipped it would read back 24.
    for (const RunSettings saved : {RunSettings{.connections = 8, .repostAfterHours = 24},
                                    RunSettings{.connections = 1, .repostAfterHours = std::nullopt}}) {
        ASSERT_FALSE(saved.save(TestEnvironment::locations()));
        const RunSettings::Read read = RunSettings::read(TestEnvironment::locations());
        EXPECT_TRUE(read.notes.isEmpty());
        EXPECT_EQ(read.settings.connections, saved.connections);
        EXPECT_EQ(read.settings.repostAfterHours, saved.repostAfterHours);
    }
}
