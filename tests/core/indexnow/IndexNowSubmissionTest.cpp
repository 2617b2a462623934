#include "core/indexnow/IndexNowSubmission.h"
#include "core/indexnow/IndexNowResponse.h"
#include "core/indexnow/IndexNowRetryPolicy.h"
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
        // A second of waiting lasts a millisecond: back-offs of 1, 4, 16 and 64 "seconds"
        // keep their proportions and pass in moments.
        submission.setRetryPolicy(IndexNowRetryPolicy(std::chrono::milliseconds(1)));
    }

    QString onLocalhost(const std::string &path) const
    {
        return QString::fromStdString("http://localhost:" + std::to_string(server.port()) + path);
    }

    IndexNowSubmission::Request request(const QStringList &urls) const
    {
        return {{url(server, "/indexnow")}, Key, {}, urls};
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
    for (const int status : {400, 403, 422, 404}) {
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

TEST_F(IndexNowSubmissionTest, RetriesWhatTheServiceMayTakeLaterAndNeverARefusal)
{
    const struct {
        SandboxServer::Fault fault;
        // Statuses of the attempts of the first request, in order; 0 for no answer.
        std::vector<int> attempts;
        // The waits announced between them, in "seconds" of the test's policy.
        std::vector<qint64> waits;
    } cases[] = {
        {{.status = 429, .retryAfter = "3", .times = 1}, {429, 202}, {3}},
        {{.status = 500, .times = 2}, {500, 500, 202}, {1, 4}},
        {{.status = 503}, {503, 503, 503, 503, 503}, {1, 4, 16, 64}},
        {{.status = 429}, {429, 429, 429, 429, 429}, {1, 4, 16, 64}},
        {{.closeMidResponse = true, .times = 1}, {0, 202}, {1}},
        {{.status = 400}, {400}, {}},
        {{.status = 403}, {403}, {}},
        {{.status = 422}, {422}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attempts.front());
        server.clearFaults();
        server.setFault("/indexnow", c.fault);
        outcomes.clear();
        result.reset();
        ASSERT_TRUE(send(request({url(server, "/a")})));
        std::vector<int> statuses;
        std::vector<qint64> waits;
        for (const IndexNowBatchOutcome &outcome : std::as_const(outcomes)) {
            // The service says 202 the first time it takes a key and 200 after that.
            statuses.push_back(outcome.accepted() ? 202 : outcome.status);
            EXPECT_EQ(outcome.attempt, int(statuses.size()));
            if (outcome.retryIn)
                waits.push_back(outcome.retryIn->count());
        }
        EXPECT_EQ(statuses, c.attempts);
        EXPECT_EQ(waits, c.waits);
        EXPECT_TRUE(outcomes.last().isFinal());
        EXPECT_EQ(result->succeeded(), c.attempts.back() == 202);
        EXPECT_EQ(result->notSent, 0);
    }
}

TEST_F(IndexNowSubmissionTest, ARetryAfterAsADateWaitsUntilThen)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString soon = now.addSecs(30).toString(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    const QString past = now.addSecs(-30).toString(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    const IndexNowRetryPolicy policy;
    const auto waitSoon = policy.waitBefore(1, 429, soon, now);
    ASSERT_TRUE(waitSoon);
    EXPECT_GT(waitSoon->count(), 28'000);
    EXPECT_LE(waitSoon->count(), 30'000);
    EXPECT_EQ(policy.waitBefore(1, 429, past, now), std::chrono::milliseconds(0));
    EXPECT_EQ(policy.waitBefore(1, 429, QStringLiteral("120"), now), std::chrono::seconds(120));
    EXPECT_EQ(policy.waitBefore(IndexNowRetryPolicy::MaximumAttempts, 429, QStringLiteral("1"), now), std::nullopt);
}

TEST_F(IndexNowSubmissionTest, ARetryPastTheBoundStopsWithTheRestUnsent)
{
    server.setFault("/indexnow", {.status = 429, .retryAfter = "120"});
    // 120 "seconds" of the policy are 120 ms; the bound is 50 ms.
    submission.setMaxWait(std::chrono::milliseconds(50));
    ASSERT_TRUE(send(request({url(server, "/a"), onLocalhost("/b")})));

    EXPECT_EQ(indexNowRequests().size(), 1u);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].status, 429);
    EXPECT_EQ(outcomes[0].text, IndexNowResponse::text(429, "120"));
    EXPECT_TRUE(result->outOfTime);
    EXPECT_EQ(result->batchCount, 2);
    EXPECT_EQ(result->notSent, 2);
}

TEST_F(IndexNowSubmissionTest, EveryBatchGoesToEveryEndpointAndEachAnswerIsItsOwn)
{
    server.setFault("/indexnow/second", {.status = 422});
    IndexNowSubmission::Request both = request({url(server, "/a"), onLocalhost("/b")});
    both.endpoints.append(url(server, "/indexnow/second"));
    ASSERT_TRUE(send(both));

    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto &post : indexNowRequests())
        sent.emplace_back(post.path, post.body.substr(0, post.body.find(',')));
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                        {"/indexnow", R"({"host":"127.0.0.1")"},
                        {"/indexnow/second", R"({"host":"127.0.0.1")"},
                        {"/indexnow", R"({"host":"localhost")"},
                        {"/indexnow/second", R"({"host":"localhost")"},
                    }));
    ASSERT_EQ(outcomes.size(), 4);
    EXPECT_EQ(outcomes[1].endpoint, url(server, "/indexnow/second"));
    EXPECT_EQ(outcomes[1].status, 422);
    EXPECT_EQ(outcomes[2].host, "localhost");
    EXPECT_EQ(result->batchCount, 4);
    EXPECT_EQ(result->accepted, 2);
}

TEST_F(IndexNowSubmissionTest, AnUnreachableServiceEndsTheSubmissionWithTheReason)
{
    IndexNowSubmission::Request unreachable = request({url(server, "/a")});
    unreachable.endpoints = {QStringLiteral("http://127.0.0.1:%1/indexnow").arg(SandboxEndpoints::closedPort())};
    ASSERT_TRUE(send(unreachable));
    ASSERT_EQ(outcomes.size(), IndexNowRetryPolicy::MaximumAttempts);
    EXPECT_EQ(outcomes.last().status, 0);
    EXPECT_FALSE(outcomes.last().transferError.isEmpty());
    EXPECT_TRUE(outcomes.last().text.contains(outcomes.last().transferError));
    EXPECT_FALSE(result->succeeded());
}

TEST_F(IndexNowSubmissionTest, NothingReachesTheWireWhenAnythingIsUnusable)
{
    const QString page = url(server, "/a");
    const QString endpoint = url(server, "/indexnow");
    const IndexNowSubmission::Request refused[] = {
        {QStringList{endpoint}, QStringLiteral("short"), {}, {page}},
        {QStringList{endpoint}, QStringLiteral("0123456789abcdef\r\nX: y"), {}, {page}},
        {QStringList{endpoint}, QString(), {}, {page}},
        {QStringList{endpoint}, Key, {}, {}},
        {QStringList{endpoint}, Key, {}, {page, QStringLiteral("https://user@127.0.0.1/")}},
        {QStringList{endpoint}, Key, {}, {page, QStringLiteral("/relative")}},
        {QStringList{endpoint}, Key, QStringLiteral("file:///etc/passwd"), {page}},
        {QStringList{QStringLiteral("ftp://127.0.0.1/indexnow")}, Key, {}, {page}},
        {QStringList{QString()}, Key, {}, {page}},
        {QStringList{}, Key, {}, {page}},
        {QStringList{endpoint, QStringLiteral("ftp://127.0.0.1/indexnow")}, Key, {}, {page}},
        {QStringList{endpoint},
         Key,
         {},
         {page, url(server, "/b").replace(QString::number(server.port()), QStringLiteral("0"))}},
        {QStringList{endpoint}, Key, {}, {page, url(server, "/") + QString(2048, QLatin1Char('a'))}},
        // The service takes a key file only on the host of the addresses.
        {QStringList{endpoint}, Key, QStringLiteral("http://localhost:%1/k.txt").arg(server.port()), {page}},
        {QStringList{endpoint},
         Key,
         url(server, "/k.txt"),
         {page, QStringLiteral("http://localhost:%1/b").arg(server.port())}},
    };
    for (const auto &request : refused) {
        const Failure problem = submission.start(request);
        EXPECT_TRUE(problem.has_value()) << request.key.toStdString() << " " << request.keyLocation.toStdString();
        EXPECT_FALSE(submission.isRunning());
    }
    const Failure elsewhere = submission.start(
        {QStringList{endpoint}, Key, QStringLiteral("http://localhost:%1/k.txt").arg(server.port()), {page}});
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

TEST_F(IndexNowSubmissionTest, StoppingDuringTheWaitForARetryEndsAtOnce)
{
    server.setFault("/indexnow", {.status = 429, .retryAfter = "3600"});
    ASSERT_EQ(submission.start(request({url(server, "/a")})), std::nullopt);
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return submission.isWaiting(); }));
    submission.stop();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->notSent, 1);
    EXPECT_EQ(indexNowRequests().size(), 1u);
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
