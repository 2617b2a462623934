/*
 * Compares two engine lists as sets and checks which entries were added and which removed. Each
 * case starts from raw bytes and goes through EngineList::parse(), so separators, quotes and
 * encodings are tested along with the comparison. The same pair then goes through the call that
 * lists the changes and the one that counts them, and the two must agree. The last test has no
 * older list.
 */
#include "core/enginelist/DatabaseDiff.h"

#include <gtest/gtest.h>

namespace {

// The two lists are bytes as they stand in a file; the expected changes are decoded text.
struct DiffCase {
    const char *name;
    QByteArray older;
    QByteArray newer;
    QStringList added;
    QStringList removed;
};

TEST(DatabaseDiffTest, ComparesEntriesAsSetsAndListsThemInFileOrder)
{
    // In the row about entries as a run reads them, the quoted "a,b" is one entry, while the bare
    // a , b splits at the comma and loses its blanks, which makes two added and one removed. Byte
    // 81 has no character in Windows-1252, yet an entry holding it in both lists is no change.
    const DiffCase cases[] = {
        {"same", "a\r\nb\r\n", "a\r\nb\r\n", {}, {}},
        {"moved and repeated", "a\r\nb\r\n", "b\r\na\r\nb\r\n", {}, {}},
        {"added in the newer list's order", "b\r\n", "d\r\nb\r\nc\r\na\r\n", {"d", "c", "a"}, {}},
        {"removed in the older list's order", "z\r\ny\r\nx\r\n", "y\r\n", {}, {"z", "x"}},
        {"each change once", "a\r\na\r\n", "b\r\nb\r\nb\r\n", {"b"}, {"a"}},
        {"entries as a run reads them", "\"a,b\"\r\n", " a , b \r\n", {"a", "b"}, {"a,b"}},
        {"case counts", "http://A.example\r\n", "http://a.example\r\n", {"http://a.example"}, {"http://A.example"}},
        // One list in Windows-1252, the other in UTF-8: the same text in other bytes is no change.
        {"encodings",
         "http://caf\xe9.example\r\nhttp://b.example\r\n",
         "http://caf\xc3\xa9.example\r\n",
         {},
         {"http://b.example"}},
        {"both in Windows-1252",
         "http://caf\xe9.example\r\nhttp://\x81.example\r\n",
         "http://\x81.example\r\nhttp://na\xefve.example\r\n",
         {"http://na\u00efve.example"},
         {"http://caf\u00e9.example"}},
    };
    for (const DiffCase &c : cases) {
        const EngineList older = EngineList::parse(c.older);
        const EngineList newer = EngineList::parse(c.newer);
        const DatabaseDiff diff = DatabaseDiff::between(older, newer);
        EXPECT_EQ(diff.added, c.added) << c.name;
        EXPECT_EQ(diff.removed, c.removed) << c.name;
        const DatabaseDiff::Counts counts = DatabaseDiff::countsBetween(older, newer);
        EXPECT_EQ(counts.added, c.added.size()) << c.name;
        EXPECT_EQ(counts.removed, c.removed.size()) << c.name;
    }
}

TEST(DatabaseDiffTest, FromNothingEveryDistinctEntryIsAdded)
{
    const DatabaseDiff diff = DatabaseDiff::from(EngineList::parse("b\r\na\r\nb\r\n"));
    EXPECT_EQ(diff.added, QStringList({"b", "a"}));
    EXPECT_TRUE(diff.removed.isEmpty());
    // A null older list counts as nothing to compare with: three entries, two of them distinct,
    // give two added.
    const DatabaseDiff::Counts counts = DatabaseDiff::countsFrom(nullptr, EngineList::parse("b\r\na\r\nb\r\n"));
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.removed, 0);
}

} // namespace
