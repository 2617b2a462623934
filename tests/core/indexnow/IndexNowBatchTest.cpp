#include "core/indexnow/IndexNowBatches.h"
#include "core/indexnow/IndexNowRequestBody.h"

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("0123456789abcdef");

QList<IndexNowBatch> split(const QStringList &pages, const QString &keyLocation,
                           qsizetype limit = IndexNowBatch::MaximumUrls)
{
    IndexNowBatches batches(Key, keyLocation, limit);
    for (const QString &page : pages)
        EXPECT_EQ(batches.add(page), std::nullopt) << page.toStdString();
    EXPECT_EQ(batches.addressCount(), pages.size());
    return batches.batches();
}

} // namespace

TEST(IndexNowBatch, GroupsByHostInOrderOfFirstAppearanceAndCutsAtTheLimit)
{
    const QStringList pages{
        QStringLiteral("https://a.example/1"),     QStringLiteral("https://b.example/1"),
        QStringLiteral("https://A.example/2"),     QStringLiteral("https://a.example/3"),
        QStringLiteral("http://b.example:8080/2"),
    };
    const QList<IndexNowBatch> batches = split(pages, {}, 2);

    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].host, "a.example");
    EXPECT_EQ(batches[0].urls(), (QStringList{"https://a.example/1", "https://a.example/2"}));
    EXPECT_EQ(batches[1].host, "b.example");
    EXPECT_EQ(batches[1].urls(), (QStringList{"https://b.example/1", "http://b.example:8080/2"}));
    EXPECT_EQ(batches[2].host, "a.example");
    EXPECT_EQ(batches[2].urls(), (QStringList{"https://a.example/3"}));
    EXPECT_EQ(batches[0].keyLocation, "https://a.example/0123456789abcdef.txt");
    EXPECT_EQ(batches[1].keyLocation, "https://b.example/0123456789abcdef.txt");
}

TEST(IndexNowBatch, EveryBatchNamesTheGivenKeyLocation)
{
    const QList<IndexNowBatch> batches = split(
        {QStringLiteral("https://a.example/1"), QStringLiteral("https://a.example/2#part")},
        QStringLiteral("https://A.example/keys/k.txt#x"), 1);

    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].keyLocation, "https://a.example/keys/k.txt");
    EXPECT_EQ(batches[1].keyLocation, "https://a.example/keys/k.txt");
    EXPECT_EQ(batches[1].urls(), QStringList{"https://a.example/2"});
}

TEST(IndexNowBatch, TheServicesLimitIsTenThousandAddresses)
{
    QStringList pages;
    for (int i = 0; i <= 10'000; ++i)
        pages.append(QStringLiteral("https://a.example/%1").arg(i));
    const QList<IndexNowBatch> batches = split(pages, {});
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].urlCount, 10'000);
    EXPECT_EQ(batches[0].urls(), pages.first(10'000));
    EXPECT_EQ(batches[1].urls(), QStringList{"https://a.example/10000"});
}

// A key location elsewhere would be refused by the service for the whole request.
TEST(IndexNowBatch, AnAddressOnAnotherHostThanTheKeyLocationIsRefused)
{
    IndexNowBatches batches(Key, QStringLiteral("https://a.example/k.txt"));
    EXPECT_EQ(batches.add(QStringLiteral("https://a.example/1")), std::nullopt);
    EXPECT_EQ(batches.add(QStringLiteral("https://b.example/1")),
              QStringLiteral("Key location: https://a.example/k.txt is on a.example, but https://b.example/1 is on "
                             "b.example; the service takes a key file only on the host of the addresses it is given."));
    EXPECT_EQ(batches.addressCount(), 1);
    ASSERT_EQ(batches.batches().size(), 1);
    EXPECT_EQ(batches.batches()[0].urls(), QStringList{"https://a.example/1"});
}

TEST(IndexNowRequestBody, IsCompactJsonInTheDocumentedMemberOrder)
{
    IndexNowBatch batch;
    batch.host = QStringLiteral("www.example.com");
    batch.keyLocation = QStringLiteral("https://www.example.com/0123456789abcdef.txt");
    batch.urlLines = QByteArrayLiteral("https://www.example.com/a\nhttps://www.example.com/say?q=\"hi\"\\\n");
    batch.urlCount = 2;
    EXPECT_EQ(IndexNowRequestBody::json(batch, Key),
              QByteArray(R"({"host":"www.example.com","key":"0123456789abcdef",)"
                         R"("keyLocation":"https://www.example.com/0123456789abcdef.txt",)"
                         R"("urlList":["https://www.example.com/a","https://www.example.com/say?q=\"hi\"\\"]})"));
    EXPECT_EQ(QByteArray(IndexNowRequestBody::ContentTypeHeader), "Content-Type: application/json; charset=utf-8\r\n");
}
