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
    };
    for (const auto &c : cases) {
        const IndexNowAddress address = IndexNowAddress::check(c.given);
        ASSERT_TRUE(address.isUsable()) << c.given.toStdString() << ": " << address.problem.toStdString();
        EXPECT_EQ(address.host(), QString::fromUtf8(c.host));
        EXPECT_EQ(address.text(), QString::fromUtf8(c.sent));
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
    };
    for (const char *text : refused) {
        const IndexNowAddress address = IndexNowAddress::check(QString::fromUtf8(text));
        EXPECT_FALSE(address.isUsable()) << text;
        EXPECT_TRUE(address.problem.contains(QString::fromUtf8(text))) << address.problem.toStdString();
    }
}
