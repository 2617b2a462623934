/*
 * Pins how the bytes of a list file become the entries of an EngineList. A table of small texts
 * covers the splitting rules, and further tests cover decoding, loading from disk and a list of
 * 40000 entries. The entries helper copies a list out through size() and at(), so that a whole
 * result can be compared in one step.
 */
#include "core/submission/EngineList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList entries(const EngineList &list)
{
    QStringList result;
    for (qsizetype i = 0; i < list.size(); ++i)
        result.append(list.at(i));
    return result;
}

} // namespace

TEST(EngineList, SplitsFieldsByTheDatabaseRules)
{
    struct Case {
        const char *what;
        QByteArray text;
        QStringList fields;
    };
    // A line end closes a field, while a comma also opens the next one: "a\r\n" gives one entry,
    // but "a," gives "a" and an empty one. A quote may open or close anywhere in a field, so
    // ab"c,d"e yields abc,de. A line end also closes an open quote, which confines the effect of a
    // stray quote to its own line.
    const Case cases[] = {
        {"empty file", "", {}},
        {"CR LF lines", "http://a/\r\nhttp://b/\r\nhttp://c/\r\n", {"http://a/", "http://b/", "http://c/"}},
        {"last line without line end", "a\r\nb", {"a", "b"}},
        {"LF lines", "a\nb\n", {"a", "b"}},
        {"CR lines", "a\rb\r", {"a", "b"}},
        {"mixed line ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"commas separate", "a,b\r\nc", {"a", "b", "c"}},
        {"empty line is an empty field", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"lone line end", "\r\n", {""}},
        {"comma before line end", "a,\r\nb", {"a", "", "b"}},
        {"comma at the end", "a,", {"a", ""}},
        {"quotes are dropped", "\"http://a/\"\r\n", {"http://a/"}},
        {"quotes protect commas", "\"http://a/?x=1,2\",b", {"http://a/?x=1,2", "b"}},
        {"quotes do not protect line ends", "\"a\r\nb\"\r\nc", {"a", "b", "c"}},
        {"blanks around unquoted fields", "  http://a/ \t, b \r\n", {"http://a/", "b"}},
        {"blanks inside quotes stay", " \" a b \" ,c", {" a b ", "c"}},
        {"quote inside a field", "ab\"c,d\"e,f", {"abc,de", "f"}},
        {"unterminated quote ends at its line end", "a,\"b,c\r\nd", {"a", "b,c", "d"}},
        {"stray quote costs one entry", "http://a/\r\nhttp://b/?q=\"x\r\nhttp://c/\r\nhttp://d/,e\r\n",
         {"http://a/", "http://b/?q=x", "http://c/", "http://d/", "e"}},
        {"stray quote keeps its blanks up to the line end", "\"a \nb", {"a ", "b"}},
        {"lone quote", "\"", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entries(EngineList::parse(c.text)), c.fields) << c.what;
}

TEST(EngineList, EntriesAreDecodedAsUtf8)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and the c
    // of "cher" is one. The bytes C3 BC are the UTF-8 form of U+00FC.
    EXPECT_EQ(EngineList::parse("http://b\xc3\xbc" "cher.test/\r\n").at(0), u"http://b\u00fccher.test/"_qs);
}

TEST(EngineList, LoadsTheFileAfreshOrReportsItUnreadable)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lot.vl");
    EXPECT_FALSE(LoadEngineList(path).has_value());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("http://a/links.cgi\r\nhttp://b/links.cgi\r\nhttp://c/links.cgi\r\n");
    file.close();
    const auto list = LoadEngineList(path);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(entries(*list), QStringList({"http://a/links.cgi", "http://b/links.cgi", "http://c/links.cgi"}));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    // An empty file is a valid list without entries, unlike the missing file above and the folder
    // below, which give no list at all.
    ASSERT_TRUE(LoadEngineList(path).has_value());
    EXPECT_TRUE(LoadEngineList(path)->isEmpty());

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(LoadEngineList(path).has_value());
}

TEST(EngineList, HoldsMoreThanSixteenBitsOfEntries)
{
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text += "http://127.0.0.1/" + QByteArray::number(i) + "\r\n";
    const EngineList list = EngineList::parse(text);
    ASSERT_EQ(list.size(), 40000);
    // 32767 is the largest signed 16-bit number, so index 39999 is reachable only with a wider
    // type.
    EXPECT_EQ(list.at(32767), "http://127.0.0.1/32767");
    EXPECT_EQ(list.at(39999), "http://127.0.0.1/39999");
    // The longest lines have 24 bytes: 17 before the number, 5 digits and CR LF. The bound thus
    // allows at most 48 bytes for such an entry, while a separate QString would need 44 for its
    // UTF-16 characters alone, before any bookkeeping.
    EXPECT_LE(list.memoryUsed(), 2 * text.size());
}
