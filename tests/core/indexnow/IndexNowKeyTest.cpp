#include "core/indexnow/IndexNowKey.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

TEST(IndexNowKey, GeneratesThirtyTwoLowercaseHexCharactersThatDifferEachTime)
{
    const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> keys;
    for (int i = 0; i < 20; ++i) {
        const QString key = IndexNowKey::generate();
        EXPECT_TRUE(shape.match(key).hasMatch()) << key.toStdString();
        EXPECT_TRUE(IndexNowKey::isValid(key));
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 20);
}

TEST(IndexNowKey, AcceptsEightToOneHundredTwentyEightLettersDigitsAndDashes)
{
    const struct {
        QString key;
        bool valid;
    } cases[] = {
        {QStringLiteral("abcd1234"), true},
        {QStringLiteral("ABCD-efgh-0123"), true},
        {QString(128, u'a'), true},
        {QStringLiteral("abc1234"), false},
        {QString(129, u'a'), false},
        {QString(), false},
        {QStringLiteral("abcd 1234"), false},
        {QStringLiteral("abcd_1234"), false},
        {QStringLiteral("abcd1234/../x"), false},
        {QStringLiteral("abcd1234\n"), false},
        {QStringLiteral("abcd\u00e91234"), false},
        // Full-width digits are digits to Unicode, but not to the protocol.
        {QStringLiteral("abcd\uff11\uff12\uff13\uff14"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IndexNowKey::isValid(c.key), c.valid) << c.key.toStdString();
}

TEST(IndexNowKey, DefaultLocationIsTheSiteOriginFollowedByTheKeyFile)
{
    const QString key = QStringLiteral("0123456789abcdef");
    const struct {
        const char *site;
        const char *location;
    } cases[] = {
        {"https://www.example.com/blog/post?x=1#top", "https://www.example.com/0123456789abcdef.txt"},
        {"http://127.0.0.1:8480/", "http://127.0.0.1:8480/0123456789abcdef.txt"},
        {"HTTPS://WWW.Example.COM", "https://www.example.com/0123456789abcdef.txt"},
        {"https://user:secret@example.com/", "https://example.com/0123456789abcdef.txt"},
        {"not an address", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IndexNowKey::defaultLocation(QUrl(QString::fromUtf8(c.site)), key), QString::fromUtf8(c.location))
            << c.site;
}
