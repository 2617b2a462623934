/*
 * Checks WebSub from finding a feed's hubs to telling them about a change. Discovery fetches feeds
 * from a local sandbox server, the FeedHubs test reads hub links straight from bytes and header
 * text, and the publishing test posts a feed address to three hubs. The fixture's publisher serves
 * two of these paths: discover() borrows its transfer, and send() starts it and waits for the
 * finished signal. Its signals fill answers and result, which the checks read afterwards.
 */
#include "core/announce/FeedHubs.h"
#include "core/announce/HubDiscovery.h"
#include "core/announce/WebSubPublish.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxEndpoints.h"
#include "support/SandboxRequests.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using SandboxEndpoints::url;

namespace {

class WebSubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        QObject::connect(&publish, &WebSubPublish::answered,
                         [this](const ServiceAnswer &answer) { answers.append(answer); });
        QObject::connect(&publish, &WebSubPublish::finished, [this](const ChannelResult &ended) { result = ended; });
    }

    Result<QStringList> discover(const std::string &feedPath)
    {
        // Lives for this one call. Unlike publishing, discover() returns its outcome directly, so
        // there is no signal to wait for.
        HubDiscovery discovery(publish.transfer(), TransferSettings::read(TestEnvironment::locations()));
        return discovery.discover(url(server, feedPath));
    }

    bool send(const QString &feed, const QStringList &hubs)
    {
        // A refusal is recorded here with its reason; a timeout below just gives false. Callers
        // assert on the return value before they read through result.
        if (const auto refused = publish.start(feed, hubs)) {
            ADD_FAILURE() << refused->toStdString();
            return false;
        }
        return TestEnvironment::waitUntil([this] { return result.has_value(); }, std::chrono::seconds(30));
    }

    SandboxServer server;
    WebSubPublish publish{TransferSettings::read(TestEnvironment::locations())};
    QList<ServiceAnswer> answers;
    std::optional<ChannelResult> result;
};

} // namespace

// An Atom feed's <link rel="hub">, an RSS feed's <atom:link rel="hub"> and a Link header.
TEST_F(WebSubTest, FindsTheHubsOfAtomAndRssFeedsAndOfLinkHeaders)
{
    const struct {
        std::string feed;
        std::string hub;
    } cases[] = {
        {"/feeds/atom.xml", "/hub"},
        {"/feeds/rss.xml", "/hub/queued"},
        {"/feeds/linked.xml", "/hub"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.feed);
        const auto hubs = discover(each.feed);
        ASSERT_TRUE(hubs) << hubs.error().toStdString();
        // Compares the whole list, so a second hub or an address left relative would fail as well.
        EXPECT_EQ(hubs.value(), QStringList{url(server, each.hub)});
    }
    // A feed that cannot be fetched gives an error, not an empty list of hubs.
    const auto none = discover("/sitemap-less");
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().contains(QStringLiteral("could not be fetched"))) << none.error().toStdString();
}

TEST_F(WebSubTest, ReadsHubsAsFeedsAndHeadersWriteThem)
{
    const QUrl feed(QStringLiteral("https://example.com/blog/feed.xml"));
    const auto found = FeedHubs::inFeed("<feed xmlns='http://www.w3.org/2005/Atom'>"
                                        "<link rel='alternate' href='/blog/'/>"
                                        "<link rel='HUB' href='https://hub.example/'/>"
                                        "<link rel='self hub' href='/hub'/>"
                                        "<link rel='hub' href='https://hub.example/'/>"
                                        "<link rel='hub' href='mailto:hub@example.com'/></feed>",
                                        feed);
    EXPECT_TRUE(found.error.isEmpty());
    EXPECT_EQ(found.hubs, (QStringList{"https://hub.example/", "https://example.com/hub"}));
    // The declaration alone is enough for an error, although the feed never uses the entity.
    EXPECT_FALSE(FeedHubs::inFeed("<!DOCTYPE feed [<!ENTITY a 'b'>]><feed/>", feed).error.isEmpty());
    EXPECT_EQ(FeedHubs::inLinkHeaders({QStringLiteral("<https://a.example/x,y>; rel=\"hub\", </self>; rel=self"),
                                       QStringLiteral("<https://b.example/>;rel=hub;title=\"B\""),
                                       QStringLiteral("<https://c.example/>; rel=\"alternate\"")},
                                      feed),
              (QStringList{"https://a.example/x,y", "https://b.example/"}));
}

// The form each hub receives, and how each hub's answer is judged.
TEST_F(WebSubTest, PublishesTheFeedToEveryHubAndJudgesTheirAnswers)
{
    // The address has a query of its own. Its & must travel as %26, or b=2 would arrive as a
    // separate form field and the hub would see a shorter address.
    const QString feed = url(server, "/feeds/atom.xml?a=1&b=2");
    const QStringList hubs{url(server, "/hub"), url(server, "/hub/queued"), url(server, "/hub/refusing")};
    ASSERT_TRUE(send(feed, hubs));

    const auto posts = SandboxRequests::matching(server,
                                                 [](const std::string &path) { return path.starts_with("/hub"); });
    ASSERT_EQ(posts.size(), 3u);
    for (const auto &post : posts) {
        EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(post.body, "hub.mode=publish&hub.url=http%3A%2F%2F127.0.0.1%3A" + std::to_string(server.port())
                                 + "%2Ffeeds%2Fatom.xml%3Fa%3D1%26b%3D2");
    }
    // Decoding the form gives back the address with its query whole.
    EXPECT_EQ(server.hubPublishes()[0].url, feed.toStdString());
    ASSERT_EQ(answers.size(), 3);
    // In the order of hubs: 204 and 202 both count as accepted, 400 as refused.
    const int statuses[] = {204, 202, 400};
    const ServiceVerdict verdicts[] = {ServiceVerdict::Accepted, ServiceVerdict::Accepted, ServiceVerdict::Refused};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answers[i].endpoint, hubs[i]);
        EXPECT_EQ(answers[i].httpStatus, statuses[i]);
        EXPECT_EQ(answers[i].verdict, verdicts[i]);
    }
    EXPECT_EQ(answers[2].message, "This hub does not serve that feed.");
    // Two of three hubs accepted; the one refusal is enough for the whole publish not to succeed.
    EXPECT_EQ(result->accepted, 2);
    EXPECT_FALSE(result->succeeded());
}
