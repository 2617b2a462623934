#include "core/indexnow/IndexNowSettings.h"
#include "core/settings/ProgramSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(IndexNowSettings, AnEmptyStoreReadsAsTheDefaults)
{
    const IndexNowSettings settings = IndexNowSettings::read(TestEnvironment::locations());
    EXPECT_EQ(settings.key, "");
    EXPECT_EQ(settings.keyLocation, "");
    // The build's own: the sandbox's service, as the test build is configured.
    EXPECT_EQ(settings.endpoint, "http://127.0.0.1:8480/indexnow");
    EXPECT_FALSE(settings.onSubmit);
}

TEST(IndexNowSettings, SavesFourEntriesInTheIndexNowSectionAndReadsThemBack)
{
    IndexNowSettings settings;
    settings.key = QStringLiteral("0123456789abcdef");
    settings.keyLocation = QStringLiteral("https://www.example.com/k.txt");
    settings.endpoint = QStringLiteral("http://127.0.0.2:8480/indexnow");
    settings.onSubmit = true;
    ASSERT_EQ(settings.save(TestEnvironment::locations()), std::nullopt);

    const IndexNowSettings back = IndexNowSettings::read(TestEnvironment::locations());
    EXPECT_EQ(back.key, settings.key);
    EXPECT_EQ(back.keyLocation, settings.keyLocation);
    EXPECT_EQ(back.endpoint, settings.endpoint);
    EXPECT_TRUE(back.onSubmit);

    QFile file(TestEnvironment::locations().settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[indexnow]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("key=0123456789abcdef\n"));
    EXPECT_TRUE(text.contains("onsubmit=1\n"));

    settings.onSubmit = false;
    ASSERT_EQ(settings.save(TestEnvironment::locations()), std::nullopt);
    EXPECT_FALSE(IndexNowSettings::read(TestEnvironment::locations()).onSubmit);
}

TEST(IndexNowSettings, OnlyOneTurnsOnSubmitAndAnEmptyEndpointMeansTheDefault)
{
    const struct {
        const char *stored;
        bool on;
    } cases[] = {{"1", true}, {" 1 ", true}, {"0", false}, {"true", false}, {"yes", false}, {"", false}};
    for (const auto &c : cases) {
        ASSERT_EQ(ProgramSettings(TestEnvironment::locations())
                      .Save(QStringLiteral("IndexNow"), QStringLiteral("OnSubmit"), QString::fromUtf8(c.stored)),
                  std::nullopt);
        EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).onSubmit, c.on) << c.stored;
    }
    ASSERT_EQ(ProgramSettings(TestEnvironment::locations())
                  .Save(QStringLiteral("indexnow"), QStringLiteral("endpoint"), QStringLiteral("  ")),
              std::nullopt);
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).endpoint,
              Endpoints::IndexNowEndpoint(TestEnvironment::locations()));
}

TEST(IndexNowSettings, ReportsAStoreThatCannotBeWritten)
{
    // A folder where the file belongs can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(TestEnvironment::locations().settingsFile));
    IndexNowSettings settings;
    settings.key = QStringLiteral("0123456789abcdef");
    const Failure failure = settings.save(TestEnvironment::locations());
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QStringLiteral("settings.ini"))) << failure->toStdString();
}

// The endpoint the user typed wins over endpoints.conf, which wins over the build; the default
// is never written into the settings as if the user had chosen it, so it keeps following
// endpoints.conf.
TEST(IndexNowSettings, TheUsersEndpointWinsAndTheDefaultFollowsEndpointsConf)
{
    const QString endpoints = TestEnvironment::configHome() + QStringLiteral("/velocast3/endpoints.conf");
    TestEnvironment::writeFile(endpoints, "IndexNowEndpoint=http://127.0.0.3:81/indexnow\n");
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).endpoint, "http://127.0.0.3:81/indexnow");

    IndexNowSettings unchanged = IndexNowSettings::read(TestEnvironment::locations());
    unchanged.key = QStringLiteral("0123456789abcdef");
    ASSERT_EQ(unchanged.save(TestEnvironment::locations()), std::nullopt);
    EXPECT_EQ(ProgramSettings(TestEnvironment::locations()).Get(QStringLiteral("indexnow"), QStringLiteral("endpoint")),
              "");
    TestEnvironment::writeFile(endpoints, "IndexNowEndpoint=https://api.indexnow.example/indexnow\n");
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).endpoint, "https://api.indexnow.example/indexnow");

    IndexNowSettings chosen = IndexNowSettings::read(TestEnvironment::locations());
    chosen.endpoint = QStringLiteral("http://127.0.0.1:9/indexnow");
    ASSERT_EQ(chosen.save(TestEnvironment::locations()), std::nullopt);
    TestEnvironment::writeFile(endpoints, "IndexNowEndpoint=http://127.0.0.4/indexnow\n");
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).endpoint, "http://127.0.0.1:9/indexnow");
}
