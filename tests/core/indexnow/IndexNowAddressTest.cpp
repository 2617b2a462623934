#include "core/indexnow/IndexNowAddress.h"

#include <gtest/gtest.h>

TEST(IndexNowAddress, AcceptsWebAddressesInTheFormTheyAreSent)
{
    const struct {
        QString given;
        const char *host;
        const char *sent;
    } cases[] = {
        {QStringLiteral("https://www.example.com/a"), "www.example.com", "https://www.example.com/a"},
        {QStringLiteral("HTTP://WWW.Example.com:8080/A?b=c"), "www.example.com", "http://www.example.com:8080/A?b=c"},
        {QStringLiteral("https://example.com/caf\u00e9"), "example.com", "https://example.com/caf%C3%A9"},
        {QStringLiteral("https://b\u00fccher.example/"), "xn--bcher-kva.example", "https://xn--bcher-kva.example/"},
        // The fragment is the browser's business and is never sent.
        {QStringLiteral("https://example.com/a?b=c#top"), "example.com", "https://example.com/a?b=c"},
        {QStringLiteral("https://example.com/#"), "example.com", "https://example.com/"},
        {QStringLiteral("https://example.com:1/a"), "example.com", "https://example.com:1/a"},
        // Exactly as long as the service allows, once the fragment is gone.
        {QStringLiteral("https://example.com/") + QString(2048 - 20, QLatin1Char('a')) + QStringLiteral("#f"),
         "example.com", nullptr},
    };
    for (const auto &c : cases) {
        const IndexNowAddress address = IndexNowAddress::check(c.given);
        ASSERT_TRUE(address.isUsable()) << c.given.toStdString() << ": " << address.problem.toStdString();
        EXPECT_EQ(address.host(), QString::fromUtf8(c.host));
        EXPECT_EQ(address.text(), c.sent ? QString::fromUtf8(c.sent) : c.given.section(QLatin1Char('#'), 0, 0));
        EXPECT_LE(address.text().size(), IndexNowAddress::MaximumLength);
    }
}

TEST(IndexNowAddress, RefusesAddressesThatAreNotPlainWebAddresses)
{
    const char *const refused[] = {
        "",
        "www.example.com/a",
        "/a/b",
        "ftp://example.com/a",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "https://",
        "https:///path",
        "https://www.example.com@evil.test/",
        "https://user:secret@example.com/",
        "https://example.com/a b",
        " https://example.com/",
        "https://example.com/%zz",
        "https://exa mple.com/",
        "https://example.com/\r\nX-Injected: 1",
        "https://example.com:0/",
        "http://127.0.0.1:0/a",
    };
    for (const char *text : refused) {
        const IndexNowAddress address = IndexNowAddress::check(QString::fromUtf8(text));
        EXPECT_FALSE(address.isUsable()) << text;
        EXPECT_TRUE(address.problem.contains(QString::fromUtf8(text))) << address.problem.toStdString();
    }
}

// Longer than the service takes, as given or only once encoded for sending; the sentence shows
// the beginning of a long address, not all of it.
TEST(IndexNowAddress, RefusesAddressesLongerThanTheServiceTakes)
{
    const QString start = QStringLiteral("https://example.com/");
    const QString cases[] = {
        start + QString(2048 - start.size() + 1, QLatin1Char('a')),
        start + QString(1000, QChar(u'\u00e9')),
        start + QString(10'000'000, QLatin1Char('a')) + QStringLiteral("#f"),
    };
    for (const QString &given : cases) {
        const IndexNowAddress address = IndexNowAddress::check(given);
        EXPECT_FALSE(address.isUsable()) << given.size();
        EXPECT_TRUE(address.problem.contains(QStringLiteral("longer than 2,048 characters")))
            << address.problem.toStdString();
        EXPECT_LT(address.problem.size(), IndexNowAddress::MaximumLength + 200);
    }
}
