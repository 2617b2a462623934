#include "core/indexnow/ChangedPages.h"

#include <gtest/gtest.h>

TEST(ChangedPages, APageIsSentWhenNeverTakenOrChangedSince)
{
    const QDateTime taken = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00.000Z"), Qt::ISODateWithMs);
    const struct {
        const char *lastmod;
        bool takenBefore;
        bool due;
    } cases[] = {
        {"", false, true},
        {"2020-01-01", false, true},
        {"", true, false},
        {"2026-03-01", true, false},
        {"2026-03-02", true, true},
        {"2026-03-01T11:59:59Z", true, false},
        {"2026-03-01T12:00:01Z", true, true},
        // 13:30 at +02:00 is 11:30 UTC, before the acceptance.
        {"2026-03-01T13:30:00+02:00", true, false},
        {"2026-03-01T12:00:00.500Z", true, true},
        {"yesterday", true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChangedPages::isDue(QString::fromUtf8(c.lastmod), c.takenBefore ? taken : QDateTime()), c.due)
            << c.lastmod << " " << c.takenBefore;
    }
}
