#include "core/indexnow/IndexNowResponse.h"

#include <gtest/gtest.h>

TEST(IndexNowResponse, EachStatusHasItsMeaning)
{
    const struct {
        int status;
        bool accepted;
        const char *says;
    } cases[] = {
        {200, true, "Submitted"},        {202, true, "key is still being checked"}, {400, false, "Bad request"},
        {403, false, "Key not valid"},   {422, false, "not on the host"},           {429, false, "Too many requests"},
        {500, false, "HTTP status 500"}, {204, false, "HTTP status 204"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IndexNowResponse::isAccepted(c.status), c.accepted) << c.status;
        EXPECT_TRUE(IndexNowResponse::text(c.status).contains(QString::fromUtf8(c.says)))
            << c.status << ": " << IndexNowResponse::text(c.status).toStdString();
    }
}

TEST(IndexNowResponse, TooManyRequestsSaysHowLongToWait)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
    const struct {
        const char *retryAfter;
        const char *says;
    } cases[] = {
        {"120", "Try again in 120 seconds."},
        {" 1 ", "Try again in 1 second."},
        {"Sun, 01 Mar 2026 12:30:00 GMT", "Try again after 2026-03-01 12:30:00 UTC."},
        {"Sun, 01 Mar 2026 13:30:00 +0100", "Try again after 2026-03-01 12:30:00 UTC."},
        {"Sat, 28 Feb 2026 08:00:00 GMT", "again from 2026-02-28 08:00:00 UTC."},
        {"", "Wait a while before trying again."},
        {"-5", "Wait a while before trying again."},
        {"<script>soon</script>", "Wait a while before trying again."},
    };
    for (const auto &c : cases) {
        const QString text = IndexNowResponse::text(429, QString::fromUtf8(c.retryAfter), now);
        EXPECT_TRUE(text.startsWith("Too many requests")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.says))) << c.retryAfter << ": " << text.toStdString();
        EXPECT_FALSE(text.contains("script"));
    }
}
