#include "core/indexnow/IndexNowSettings.h"
#include "core/settings/ProgramSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(IndexNowSettings, AnEmptyStoreReadsAsTheDefaults)
{
    const IndexNowSettings settings = IndexNowSettings::read();
    EXPECT_EQ(settings.key, "");
    EXPECT_EQ(settings.keyLocation, "");
    EXPECT_EQ(settings.endpoint, "https://api.indexnow.org/indexnow");
    EXPECT_FALSE(settings.onSubmit);
}

TEST(IndexNowSettings, SavesFourEntriesInTheIndexNowSectionAndReadsThemBack)
{
    IndexNowSettings settings;
    settings.key = QStringLiteral("0123456789abcdef");
    settings.keyLocation = QStringLiteral("https://www.example.com/k.txt");
    settings.endpoint = QStringLiteral("http://127.0.0.1:8480/indexnow");
    settings.onSubmit = true;
    ASSERT_EQ(settings.save(), std::nullopt);

    const IndexNowSettings back = IndexNowSettings::read();
    EXPECT_EQ(back.key, settings.key);
    EXPECT_EQ(back.keyLocation, settings.keyLocation);
    EXPECT_EQ(back.endpoint, settings.endpoint);
    EXPECT_TRUE(back.onSubmit);

    QFile file(ProgramSettings::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[indexnow]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("key=0123456789abcdef\n"));
    EXPECT_TRUE(text.contains("onsubmit=1\n"));

    settings.onSubmit = false;
    ASSERT_EQ(settings.save(), std::nullopt);
    EXPECT_FALSE(IndexNowSettings::read().onSubmit);
}

TEST(IndexNowSettings, OnlyOneTurnsOnSubmitAndAnEmptyEndpointMeansTheDefault)
{
    const struct {
        const char *stored;
        bool on;
    } cases[] = {{"1", true}, {" 1 ", true}, {"0", false}, {"true", false}, {"yes", false}, {"", false}};
    for (const auto &c : cases) {
        ASSERT_EQ(
            ProgramSettings::Save(QStringLiteral("IndexNow"), QStringLiteral("OnSubmit"), QString::fromUtf8(c.stored)),
            std::nullopt);
        EXPECT_EQ(IndexNowSettings::read().onSubmit, c.on) << c.stored;
    }
    ASSERT_EQ(ProgramSettings::Save(QStringLiteral("indexnow"), QStringLiteral("endpoint"), QStringLiteral("  ")),
              std::nullopt);
    EXPECT_EQ(IndexNowSettings::read().endpoint, IndexNowSettings::DefaultEndpoint);
}

TEST(IndexNowSettings, ReportsAStoreThatCannotBeWritten)
{
    // A folder where the file belongs can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(ProgramSettings::filePath()));
    IndexNowSettings settings;
    settings.key = QStringLiteral("0123456789abcdef");
    const std::optional<QString> failure = settings.save();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QStringLiteral("settings.ini"))) << failure->toStdString();
}
