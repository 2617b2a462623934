#include "core/indexnow/IndexNowBatch.h"
#include "core/indexnow/IndexNowRequestBody.h"

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("0123456789abcdef");

QList<IndexNowAddress> addresses(const QStringList &texts)
{
    QList<IndexNowAddress> result;
    for (const QString &text : texts)
        result.append(IndexNowAddress::check(text));
    return result;
}

} // namespace

TEST(IndexNowBatch, GroupsByHostInOrderOfFirstAppearanceAndCutsAtTheLimit)
{
    const QStringList pages{
        QStringLiteral("https://a.example/1"),     QStringLiteral("https://b.example/1"),
        QStringLiteral("https://A.example/2"),     QStringLiteral("https://a.example/3"),
        QStringLiteral("http://b.example:8080/2"),
    };
    const QList<IndexNowBatch> batches = IndexNowBatch::split(addresses(pages), Key, {}, 2);

    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].host, "a.example");
    EXPECT_EQ(batches[0].urls, (QStringList{"https://a.example/1", "https://a.example/2"}));
    EXPECT_EQ(batches[1].host, "b.example");
    EXPECT_EQ(batches[1].urls, (QStringList{"https://b.example/1", "http://b.example:8080/2"}));
    EXPECT_EQ(batches[2].host, "a.example");
    EXPECT_EQ(batches[2].urls, (QStringList{"https://a.example/3"}));
    EXPECT_EQ(batches[0].keyLocation, "https://a.example/0123456789abcdef.txt");
    EXPECT_EQ(batches[1].keyLocation, "https://b.example/0123456789abcdef.txt");
}

TEST(IndexNowBatch, UsesTheGivenKeyLocationOnlyOnItsOwnHost)
{
    const QList<IndexNowBatch> batches = IndexNowBatch::split(
        addresses({QStringLiteral("https://a.example/1"), QStringLiteral("https://b.example/1")}), Key,
        QStringLiteral("https://A.example/keys/k.txt"));

    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].keyLocation, "https://a.example/keys/k.txt");
    EXPECT_EQ(batches[1].keyLocation, "https://b.example/0123456789abcdef.txt");
}

TEST(IndexNowBatch, TheServicesLimitIsTenThousandAddresses)
{
    QStringList pages;
    for (int i = 0; i <= 10'000; ++i)
        pages.append(QStringLiteral("https://a.example/%1").arg(i));
    const QList<IndexNowBatch> batches = IndexNowBatch::split(addresses(pages), Key, {});
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].urls.size(), 10'000);
    EXPECT_EQ(batches[1].urls, QStringList{"https://a.example/10000"});
}

TEST(IndexNowRequestBody, IsCompactJsonInTheDocumentedMemberOrder)
{
    IndexNowBatch batch;
    batch.host = QStringLiteral("www.example.com");
    batch.keyLocation = QStringLiteral("https://www.example.com/0123456789abcdef.txt");
    batch.urls = QStringList{QStringLiteral("https://www.example.com/a"),
                             QStringLiteral("https://www.example.com/say?q=\"hi\"\\")};
    EXPECT_EQ(IndexNowRequestBody::json(batch, Key),
              QByteArray(R"({"host":"www.example.com","key":"0123456789abcdef",)"
                         R"("keyLocation":"https://www.example.com/0123456789abcdef.txt",)"
                         R"("urlList":["https://www.example.com/a","https://www.example.com/say?q=\"hi\"\\"]})"));
    EXPECT_EQ(QByteArray(IndexNowRequestBody::ContentTypeHeader), "Content-Type: application/json; charset=utf-8\r\n");
}
