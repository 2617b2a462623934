/*
 * Runs byte strings through the engine-list reader and compares the decoded entries, in order,
 * with the expected ones. The table of cases goes once through EngineList::parse and once through
 * LoadEngineList on a temporary file, so both must agree on splitting, quoting and encoding. The
 * other tests cover what a table of texts cannot: paths that give no list, a file rewritten after
 * it was loaded, and a list longer than 32767 entries.
 */
#include "core/enginelist/EngineList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Copies the list out through size() and at(), so one comparison checks count, order and text
// together.
QStringList entries(const EngineList &list)
{
    QStringList result;
    for (qsizetype i = 0; i < list.size(); ++i)
        result.append(list.at(i));
    return result;
}

} // namespace

// Every case is read both from memory and from a file, which take different ways to the text.
TEST(EngineList, SplitsAndDecodesFieldsByTheDatabaseRules)
{
    struct Case {
        const char *what;
        // A QByteArray made from a plain literal stops at the first NUL, so the NUL case passes
        // its length, 14, to keep the bytes behind it.
        QByteArray text;
        QStringList fields;
    };
    // A line end closes an entry, while a comma also opens the next one: "a\nb\n" gives two
    // entries, but "a," gives "a" and an empty one. The bytes are read as UTF-8 only if the whole
    // text is valid UTF-8, otherwise as Windows-1252, where \x80 becomes U+20AC and the unassigned
    // \x81 stays U+0081.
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
        {"stray quote costs one entry",
         "http://a/\r\nhttp://b/?q=\"x\r\nhttp://c/\r\nhttp://d/,e\r\n",
         {"http://a/", "http://b/?q=x", "http://c/", "http://d/", "e"}},
        {"stray quote keeps its blanks up to the line end", "\"a \nb", {"a ", "b"}},
        {"lone quote", "\"", {""}},
        {"UTF-8",
         "http://b\xC3\xBC"
         "cher.test/\r\n",
         {u"http://b\u00FCcher.test/"_qs}},
        {"UTF-8 beyond 16 bits", "http://\xF0\x9F\x98\x80.test/", {u"http://\U0001F600.test/"_qs}},
        {"Windows-1252",
         "http://caf\xE9.test/\r\nhttp://\x80\x81\x9F.test/\r\n",
         {u"http://caf\u00E9.test/"_qs, u"http://\u20AC\u0081\u0178.test/"_qs}},
        // Read alone, "\xC3\xA9" would be "\u00E9"; the one byte that is no UTF-8 decides.
        {"one rule for the whole file",
         "http://\xC3\xA9/\r\nhttp://caf\xE9/\r\n",
         {u"http://\u00C3\u00A9/"_qs, u"http://caf\u00E9/"_qs}},
        {"truncated UTF-8 at the end", "http://a/\xC3", {u"http://a/\u00C3"_qs}},
        {"overlong UTF-8", "http://\xC0\xAF/", {u"http://\u00C0\u00AF/"_qs}},
        {"UTF-8 of a surrogate", "http://\xED\xA0\x80/", {u"http://\u00ED\u00A0\u20AC/"_qs}},
        {"byte-order mark", "\xEF\xBB\xBFhttp://a/\r\nhttp://b/", {"http://a/", "http://b/"}},
        {"byte-order mark before a quote", "\xEF\xBB\xBF\"http://a/,1\"", {"http://a/,1"}},
        {"byte-order mark of a Windows-1252 file", "\xEF\xBB\xBFhttp://caf\xE9/", {u"http://caf\u00E9/"_qs}},
        {"only the leading byte-order mark is dropped",
         "a\r\n\xEF\xBB\xBF"
         "b",
         {"a", u"\uFEFFb"_qs}},
        {"NUL stays in its entry",
         QByteArray("http://a/\0b\r\nc", 14),
         {QStringView(u"http://a/\0b", 11).toString(), "c"}},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath("lot.vl");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(entries(EngineList::parse(c.text)), c.fields);
        QFile file(path);
        // The cases share one path, so each must replace the previous text completely.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.text), c.text.size());
        // Closing flushes what QFile still buffers; LoadEngineList opens the path on its own and
        // would otherwise miss it.
        file.close();
        const auto loaded = LoadEngineList(path);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(entries(*loaded), c.fields);
    }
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

    // An empty file yields a list without entries, which callers can tell apart from the missing
    // value of an unreadable one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    ASSERT_TRUE(LoadEngineList(path).has_value());
    EXPECT_TRUE(LoadEngineList(path)->isEmpty());

    // A directory now stands at the path: it exists, yet it has to be reported like a missing
    // file.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(LoadEngineList(path).has_value());
}

TEST(EngineList, KeepsWhatTheFileHeldWhenLoadedWhateverHappensToItLater)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lot.vl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("http://a/links.cgi\r\n\"http://b/?x=1,2\"\r\nhttp://c/links.cgi\r\n");
    file.close();
    const auto list = LoadEngineList(path);
    ASSERT_TRUE(list.has_value());

    // In place, as an editor or cp does: other bytes at the same offsets, then nothing at all.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("http://x/\r\nhttp://y/\r\n");
    file.close();
    EXPECT_EQ(list->at(0), "http://a/links.cgi");
    // After this the file has no bytes left, so every entry, including the quoted one, must come
    // from what the list itself holds.
    ASSERT_TRUE(file.resize(0));
    EXPECT_EQ(entries(*list), QStringList({"http://a/links.cgi", "http://b/?x=1,2", "http://c/links.cgi"}));
}

TEST(EngineList, HoldsMoreThanSixteenBitsOfEntries)
{
    // 40000 lies above 32767, the largest signed 16-bit value, so a count or index of that width
    // would wrap.
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text += "http://127.0.0.1/" + QByteArray::number(i) + "\r\n";
    const EngineList list = EngineList::parse(text);
    ASSERT_EQ(list.size(), 40000);
    EXPECT_EQ(list.at(32767), "http://127.0.0.1/32767");
    EXPECT_EQ(list.at(39999), "http://127.0.0.1/39999");
    // The text is 948,890 bytes, which allows the list about 47 bytes per entry. That leaves
    // little room beyond the addresses themselves.
    EXPECT_LE(list.memoryUsed(), 2 * text.size());
}
