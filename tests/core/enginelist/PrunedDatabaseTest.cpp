/*
 * Parses a database, has PrunedDatabase::textWithout write it out without one address, and parses
 * the result again to compare it with the original entries less that address. What is written must
 * therefore suit the reader's quoting and encoding rules, whatever separators the source used. The
 * last test fixes the exact output for a simple list.
 */
#include "core/enginelist/PrunedDatabase.h"

#include <gtest/gtest.h>

namespace {

QStringList entriesOf(const EngineList &list)
{
    QStringList entries;
    for (qsizetype i = 0; i < list.size(); ++i)
        entries.append(list.at(i));
    return entries;
}

// Every database the reader accepts, less one entry, reads back as the same entries less that
// one, in their order and with their exact text.
TEST(PrunedDatabaseTest, WhatRemainsReadsBackAsTheSameEntries)
{
    const struct {
        const char *name;
        QByteArray text;
    } databases[] = {
        {"plain CR LF", "http://a.example/\r\nhttp://gone.example/\r\nhttp://b.example/\r\n"},
        {"commas and quotes", "http://gone.example/,\"http://a.example/?x=1,2\",http://b.example/\n"},
        {"blanks kept by quotes", "\" http://a.example/ \"\r\n\thttp://gone.example/\t\r\n\"\thttp://b.example/\"\r"},
        {"a quote in the middle", "http://a.example/\"x,y\"z\r\nhttp://gone.example/\r\n"},
        {"empty entries", "http://a.example/\r\n\r\n,http://gone.example/,\r\n"},
        {"Windows-1252", "http://caf\xe9.example/\r\nhttp://gone.example/\r\nhttp://\xc3\xa9.example/\r\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBFhttp://gone.example/\r\n\xEF\xBB\xBFhttp://a.example/\r\n"},
        {"no line end at the end", "http://gone.example/\r\nhttp://a.example/"},
    };
    for (const auto &database : databases) {
        const EngineList original = EngineList::parse(database.text);
        // The expectation comes from the parser, so this compares two readings and does not check
        // the parser itself.
        QStringList expected = entriesOf(original);
        expected.removeAll(QStringLiteral("http://gone.example/"));

        const QByteArray pruned = PrunedDatabase::textWithout(original, {QStringLiteral("http://gone.example/")});
        // In the Windows-1252 text \xc3\xa9 stands for two characters and must not come back as
        // one.
        EXPECT_EQ(entriesOf(EngineList::parse(pruned)), expected) << database.name;
        EXPECT_TRUE(pruned.isEmpty() || pruned.endsWith("\r\n")) << database.name;
        // With the CR LF pairs removed no LF may remain. The copy is needed because replace()
        // changes the array it is called on.
        EXPECT_FALSE(pruned.contains("\r\r") || QByteArray(pruned).replace("\r\n", "").contains('\n')) << database.name;
    }
}

TEST(PrunedDatabaseTest, WritesOneEntryPerLineWithCrLf)
{
    const EngineList list = EngineList::parse("http://a.example/,http://b.example/\nhttp://c.example/");
    EXPECT_EQ(PrunedDatabase::textWithout(list, {QStringLiteral("http://b.example/")}),
              "http://a.example/\r\nhttp://c.example/\r\n");
}

} // namespace
