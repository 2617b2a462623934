#include "core/indexnow/IndexNowSubmission.h"
#include "core/indexnow/IndexNowResponse.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxEndpoints.h"
#include "support/SandboxRequests.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using SandboxEndpoints::url;

namespace {

const QString Key = QStringLiteral("0123456789abcdef");

class IndexNowSubmissionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.serveIndexNowKey(Key.toStdString()));
        QObject::connect(&submission, &IndexNowSubmission::batchFinished,
                         [this](const IndexNowBatchOutcome &outcome) { outcomes.append(outcome); });
        QObject::connect(&submission, &IndexNowSubmission::finished,
                         [this](const IndexNowResult &ended) { result = ended; });
    }

    IndexNowSubmission::Request request(const QStringList &urls) const
    {
        return {url(server, "/indexnow"), Key, {}, urls};
    }

    // Sends and waits for the end; false when the submission was refused or never ended.
    bool send(const IndexNowSubmission::Request &request)
    {
        if (const auto refused = submission.start(request)) {
            ADD_FAILURE() << refused->toStdString();
            return false;
        }
        return TestEnvironment::waitUntil([this] { return result.has_value(); }, std::chrono::seconds(30));
    }

    std::vector<SandboxServer::Request> indexNowRequests() const { return SandboxRequests::toIndexNow(server); }

    SandboxServer server;
    IndexNowSubmission submission{TransferSettings::read(TestEnvironment::locations())};
    QList<IndexNowBatchOutcome> outcomes;
    std::optional<IndexNowResult> result;
};

} // namespace

TEST_F(IndexNowSubmissionTest, PostsTheExactJsonBodyWithItsContentType)
{
    const std::string base = server.baseUrl();
    ASSERT_TRUE(send(request({url(server, "/"), url(server, "/caf\u00e9?a=1&b=%222%22")})));

    const auto posts = indexNowRequests();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(posts[0].body, R"({"host":"127.0.0.1","key":"0123456789abcdef","keyLocation":")" + base
                                 + R"(/0123456789abcdef.txt","urlList":[")" + base + R"(/",")" + base
                                 + R"(/caf%C3%A9?a=1&b=%222%22"]})");
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].status, 202);
    EXPECT_EQ(outcomes[0].urlCount, 2);
    EXPECT_EQ(outcomes[0].text, IndexNowResponse::text(202));
    EXPECT_TRUE(result->succeeded());
}

TEST_F(IndexNowSubmissionTest, SendsTenThousandAndOneAddressesInTwoRequestsOneAfterTheOther)
{
    QStringList urls;
    for (int i = 0; i <= 10'000; ++i)
        urls.append(url(server, "/page/" + std::to_string(i)));
    ASSERT_TRUE(send(request(urls)));

    const auto posts = indexNowRequests();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_LE(posts[0].ended, posts[1].started);
    const auto received = server.indexNowSubmissions();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].urls.size(), 10'000u);
    EXPECT_EQ(received[0].urls.front(), server.baseUrl() + "/page/0");
    EXPECT_EQ(received[1].urls, std::vector<std::string>{server.baseUrl() + "/page/10000"});
    ASSERT_EQ(outcomes.size(), 2);
    // The first request shows the key to the service, the second finds it known.
    EXPECT_EQ(outcomes[0].status, 202);
    EXPECT_EQ(outcomes[1].status, 200);
    EXPECT_EQ(outcomes[1].index, 1);
    EXPECT_EQ(outcomes[1].batchCount, 2);
    EXPECT_EQ(result->accepted, 2);
    EXPECT_EQ(result->notSent, 0);
}

TEST_F(IndexNowSubmissionTest, SendsOneRequestPerHostWithThatHostsKeyFile)
{
    const std::string port = std::to_string(server.port());
    const QString onLocalhost = QString::fromStdString("http://localhost:" + port + "/b");
    ASSERT_TRUE(send(request({url(server, "/a"), onLocalhost, url(server, "/c")})));

    const auto received = server.indexNowSubmissions();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].host, "127.0.0.1");
    EXPECT_EQ(received[0].urls, (std::vector<std::string>{server.baseUrl() + "/a", server.baseUrl() + "/c"}));
    EXPECT_EQ(received[1].host, "localhost");
    EXPECT_EQ(received[1].keyLocation, "http://localhost:" + port + "/0123456789abcdef.txt");
    EXPECT_EQ(received[1].urls, std::vector<std::string>{onLocalhost.toStdString()});
    EXPECT_TRUE(result->succeeded());
}

TEST_F(IndexNowSubmissionTest, ReportsEachAnswerWithItsMeaning)
{
    for (const int status : {400, 403, 422, 500}) {
        SCOPED_TRACE(status);
        server.setFault("/indexnow", {.status = status});
        outcomes.clear();
        result.reset();
        ASSERT_TRUE(send(request({url(server, "/a")})));
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_EQ(outcomes[0].status, status);
        EXPECT_EQ(outcomes[0].text, IndexNowResponse::text(status));
        EXPECT_FALSE(outcomes[0].accepted());
        EXPECT_FALSE(result->succeeded());
    }
}

TEST_F(IndexNowSubmissionTest, AMissingKeyFileIsReportedAsAnInvalidKey)
{
    IndexNowSubmission::Request unknownKey = request({url(server, "/a")});
    unknownKey.key = QStringLiteral("fedcba9876543210");
    ASSERT_TRUE(send(unknownKey));
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].status, 403);
    EXPECT_EQ(outcomes[0].text, IndexNowResponse::text(403));
}

TEST_F(IndexNowSubmissionTest, TooManyRequestsStopsTheRest)
{
    server.setFault("/indexnow", {.status = 429, .retryAfter = "120"});
    QStringList urls{url(server, "/a"),
                     QString::fromStdString("http://localhost:" + std::to_string(server.port()) + "/b")};
    ASSERT_TRUE(send(request(urls)));

    EXPECT_EQ(indexNowRequests().size(), 1u);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].status, 429);
    EXPECT_TRUE(outcomes[0].text.startsWith("Too many requests")) << outcomes[0].text.toStdString();
    EXPECT_EQ(outcomes[0].retryAfter, "120");
    EXPECT_EQ(outcomes[0].text, IndexNowResponse::text(429, "120"));
    EXPECT_EQ(result->batchCount, 2);
    EXPECT_EQ(result->notSent, 1);
}

TEST_F(IndexNowSubmissionTest, AnUnreachableServiceEndsTheSubmissionWithTheReason)
{
    IndexNowSubmission::Request unreachable = request({url(server, "/a")});
    unreachable.endpoint = QStringLiteral("http://127.0.0.1:%1/indexnow").arg(SandboxEndpoints::closedPort());
    ASSERT_TRUE(send(unreachable));
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].status, 0);
    EXPECT_FALSE(outcomes[0].transferError.isEmpty());
    EXPECT_TRUE(outcomes[0].text.contains(outcomes[0].transferError));
    EXPECT_FALSE(result->succeeded());
}

TEST_F(IndexNowSubmissionTest, NothingReachesTheWireWhenAnythingIsUnusable)
{
    const QString page = url(server, "/a");
    const QString endpoint = url(server, "/indexnow");
    const IndexNowSubmission::Request refused[] = {
        {endpoint, QStringLiteral("short"), {}, {page}},
        {endpoint, QStringLiteral("0123456789abcdef\r\nX: y"), {}, {page}},
        {endpoint, QString(), {}, {page}},
        {endpoint, Key, {}, {}},
        {endpoint, Key, {}, {page, QStringLiteral("https://user@127.0.0.1/")}},
        {endpoint, Key, {}, {page, QStringLiteral("/relative")}},
        {endpoint, Key, QStringLiteral("file:///etc/passwd"), {page}},
        {QStringLiteral("ftp://127.0.0.1/indexnow"), Key, {}, {page}},
        {QString(), Key, {}, {page}},
        {endpoint, Key, {}, {page, url(server, "/b").replace(QString::number(server.port()), QStringLiteral("0"))}},
        {endpoint, Key, {}, {page, url(server, "/") + QString(2048, QLatin1Char('a'))}},
        // The service takes a key file only on the host of the addresses.
        {endpoint, Key, QStringLiteral("http://localhost:%1/k.txt").arg(server.port()), {page}},
        {endpoint, Key, url(server, "/k.txt"), {page, QStringLiteral("http://localhost:%1/b").arg(server.port())}},
    };
    for (const auto &request : refused) {
        const Failure problem = submission.start(request);
        EXPECT_TRUE(problem.has_value()) << request.key.toStdString() << " " << request.keyLocation.toStdString();
        EXPECT_FALSE(submission.isRunning());
    }
    const Failure elsewhere = submission.start(
        {endpoint, Key, QStringLiteral("http://localhost:%1/k.txt").arg(server.port()), {page}});
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(*elsewhere,
              QStringLiteral("Key location: http://localhost:%1/k.txt is on localhost, but %2 is on 127.0.0.1; the "
                             "service takes a key file only on the host of the addresses it is given.")
                  .arg(server.port())
                  .arg(page));
    // Anything sent would have arrived long before a request that follows it.
    ASSERT_TRUE(send(request({page})));
    EXPECT_EQ(indexNowRequests().size(), 1u);
    EXPECT_TRUE(outcomes.size() == 1 && outcomes[0].accepted());
}

TEST_F(IndexNowSubmissionTest, StoppingGivesUpTheRequestAndSendsNoMore)
{
    server.setFault("/indexnow", {.hang = true});
    QStringList urls{url(server, "/a"),
                     QString::fromStdString("http://localhost:" + std::to_string(server.port()) + "/b")};
    ASSERT_EQ(submission.start(request(urls)), std::nullopt);
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return server.requestCount() == 1; }));
    submission.stop();
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return result.has_value(); }));
    EXPECT_FALSE(submission.isRunning());
    EXPECT_EQ(result->notSent, 1);
    EXPECT_EQ(result->accepted, 0);
    EXPECT_EQ(indexNowRequests().size(), 1u);
}
