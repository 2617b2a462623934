/*
 * Fixes the rules by which CodePage picks an encoding in both directions. Bytes that form valid
 * UTF-8 are decoded as such, and other input is decoded as Windows-1252 as a whole. Text is
 * encoded as Windows-1252 unless a character does not fit or the bytes would read back as
 * something else, in which case UTF-8 is used. The encoding tests also decode, so they prove that
 * a round trip keeps the text.
 */
#include "core/text/CodePage.h"

#include <gtest/gtest.h>

namespace {

// The name also becomes the test's suffix, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct Decoding {
    const char *name;
    QByteArray bytes;
    QString text;
};

// Names the case in test listings instead of dumping the struct's bytes.
void PrintTo(const Decoding &decoding, std::ostream *out)
{
    *out << decoding.name;
}

class CodePageDecode : public ::testing::TestWithParam<Decoding>
{
};

// The five bytes without a Windows-1252 character decode to the control characters of the same
// number, so they are not lost. In C3 A9 20 E9 the final E9 is an incomplete sequence, so the
// valid pair before it is read as two Windows-1252 characters too.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CodePageDecode,
    ::testing::Values(Decoding{"Ascii", "Plain, \"text\" ", QStringLiteral("Plain, \"text\" ")},
                      Decoding{"Cp1252Latin", "Caf\xE9", QStringLiteral(u"Café")},
                      Decoding{"Cp1252Euro", "\x80 5", QStringLiteral(u"€ 5")},
                      Decoding{"Cp1252HighRange", "\x8A\x9F\x93\x94\x99", QStringLiteral(u"ŠŸ“”™")},
                      Decoding{"Cp1252UndefinedBytes", "\x81\x8D\x8F\x90\x9D",
                               QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D")},
                      Decoding{"Utf8",
                               "Caf\xC3\xA9 \xE2\x82\xAC \xC5\x81\xC3\xB3"
                               "d\xC5\xBA",
                               QStringLiteral(u"Café € Łódź")},
                      Decoding{"Utf8ByteOrderMarkDropped",
                               "\xEF\xBB\xBF"
                               "abc",
                               QStringLiteral("abc")},
                      Decoding{"TruncatedUtf8IsCp1252", "abc\xC3", QStringLiteral(u"abcÃ")},
                      Decoding{"OneInvalidByteMakesAllCp1252", "\xC3\xA9 \xE9", QStringLiteral(u"Ã© é")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(CodePageDecode, GivesTheText)
{
    EXPECT_EQ(CodePage::decode(GetParam().bytes), GetParam().text);
}

} // namespace

TEST(CodePage, EveryHighByteDecodesAndEncodesBackToItself)
{
    // A single byte from 0x80 up is never valid UTF-8, so each one takes the Windows-1252 route.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const QByteArray bytes(1, static_cast<char>(byte));
        const QString text = CodePage::decode(bytes);
        ASSERT_EQ(text.size(), 1) << byte;
        EXPECT_EQ(CodePage::encode(text), bytes) << byte;
    }
}

TEST(CodePage, WritesWindows1252WhenEveryCharacterFitsAndUtf8Otherwise)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // One character that does not fit moves the whole text to UTF-8: the é before 日本 becomes C3 A9
    // instead of E9.
    const Case cases[] = {
        {QStringLiteral("plain ASCII, \"as typed\"  "), "plain ASCII, \"as typed\"  "},
        {QStringLiteral(u"Café – € ™"), "Caf\xE9 \x96 \x80 \x99"},
        {QStringLiteral(u"Łódź"), "\xC5\x81\xC3\xB3"
                                  "d\xC5\xBA"},
        {QStringLiteral(u"Café 日本"), "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        {QStringLiteral(u"Ölmühle 🚲"), "\xC3\x96lm\xC3\xBChle \xF0\x9F\x9A\xB2"},
        // Its Windows-1252 bytes (C3 A9) would read back as UTF-8 "é".
        {QStringLiteral(u"Ã©"), "\xC3\x83\xC2\xA9"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CodePage::encode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(CodePage::decode(c.bytes), c.text) << c.text.toStdString();
    }
}
