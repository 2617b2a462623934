/*
 * Drives an update-service ping against a local sandbox server and checks both ends of it: the
 * requests that arrived and the answers that were reported back. The fixture starts the server and
 * stores what the ping signals: one entry per answer, and the result at the end. Two tests go
 * through send(), which starts the ping and waits for that result, and then compare the server's
 * record with the stored answers. The last test calls start() itself, because it expects the
 * refusals that send() would count as failures.
 */
#include "core/announce/UpdateServicePing.h"
#include "core/announce/XmlRpcAnswer.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxEndpoints.h"
#include "support/SandboxRequests.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using SandboxEndpoints::url;

namespace {

// A name with every character XML must escape in text, and some beyond ASCII.
const QString Name = QStringLiteral("Tom & Jerry <Caf\u00e9> \u2615");
// Name as it must stand in the request body: &, < and > as entities, the accented e as the two
// UTF-8 bytes C3 A9 and the cup as E2 98 95. Bodies are compared byte for byte, so another
// escaping that means the same would fail.
const std::string NameInXml = "Tom &amp; Jerry &lt;Caf\xc3\xa9&gt; \xe2\x98\x95";

class UpdateServicePingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // server.
        ASSERT_TRUE(server.start());
        // Answers are appended in the order they are signalled, so an index into answers stands
        // for the order of the calls.
        QObject::connect(&ping, &UpdateServicePing::answered,
                         [this](const ServiceAnswer &answer) { answers.append(answer); });
        QObject::connect(&ping, &UpdateServicePing::finished, [this](const ChannelResult &ended) { result = ended; });
    }

    PingRequest request() const
    {
        // Filled by position: name, address, changed page, feed. The extended call sends all four
        // in this order, the plain call the first two.
        return {Name, url(server, "/"), url(server, "/news.html"), url(server, "/feeds/rss.xml")};
    }

    // Pings and waits for the end; false when the ping was refused or never ended.
    bool send(const QStringList &services)
    {
        // start() hands back a reason when it refuses and nothing when the ping is under way. The
        // end is told through the finished signal, so there is something to wait for only in the
        // second case.
        if (const auto refused = ping.start(services, request())) {
            ADD_FAILURE() << refused->toStdString();
            return false;
        }
        // Tests wrap send() in ASSERT_TRUE, which keeps them from reading through an empty result
        // after a timeout. The result is not cleared here, so this wait serves one ping per test.
        return TestEnvironment::waitUntil([this] { return result.has_value(); }, std::chrono::seconds(30));
    }

    std::vector<SandboxServer::Request> calls() const
    {
        return SandboxRequests::matching(server, [](const std::string &path) { return path.starts_with("/RPC2"); });
    }

    std::string call(const std::string &method, const std::vector<std::string> &parameters) const
    {
        // Parameters go in as they stand, so the caller passes them already escaped. The line
        // break after the closing tag is part of the expected body.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodCall><methodName>" + method
                          + "</methodName><params>";
        for (const std::string &parameter : parameters)
            xml += "<param><value><string>" + parameter + "</string></value></param>";
        return xml + "</params></methodCall>\n";
    }

    SandboxServer server;
    // Built together with the fixture, so the settings are read before SetUp() starts the server.
    UpdateServicePing ping{TransferSettings::read(TestEnvironment::locations())};
    QList<ServiceAnswer> answers;
    // Empty until the finished signal arrives; send() waits on exactly that.
    std::optional<ChannelResult> result;
};

} // namespace

// The extended call carries the name escaped and in UTF-8, the address, the changed page and
// the feed; a service that answers it with a fault gets the plain call with name and address.
TEST_F(UpdateServicePingTest, SendsTheExtendedCallThenThePlainOneAfterAFault)
{
    ASSERT_TRUE(send({url(server, "/RPC2/plain")}));

    const auto posts = calls();
    // Fatal, because the checks below index both posts.
    ASSERT_EQ(posts.size(), 2u);
    const std::string base = server.baseUrl();
    for (const auto &post : posts) {
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.header("Content-Type"), "text/xml");
    }
    // baseUrl() ends without a slash, so the site address is base + "/". The page and the feed
    // belong to this first body alone.
    EXPECT_EQ(posts[0].body, call("weblogUpdates.extendedPing",
                                  {NameInXml, base + "/", base + "/news.html", base + "/feeds/rss.xml"}));
    EXPECT_EQ(posts[1].body, call("weblogUpdates.ping", {NameInXml, base + "/"}));
    // The service read back exactly what was meant.
    const auto received = server.pings();
    ASSERT_EQ(received.size(), 2u);
    // The server has undone the escaping, so the parameter must equal the original name again, not
    // NameInXml.
    EXPECT_EQ(received[0].parameters[0], Name.toStdString());

    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].method, UpdateServicePing::ExtendedMethod);
    EXPECT_EQ(answers[0].verdict, ServiceVerdict::Refused);
    // A fault on the extended call does not settle the service: this answer is not final, and the
    // plain call follows as attempt 2. The final answer decides, so the ping as a whole succeeds
    // although its first answer was a refusal.
    EXPECT_FALSE(answers[0].final);
    EXPECT_EQ(answers[0].message, "Unknown method: weblogUpdates.extendedPing");
    EXPECT_EQ(answers[1].method, UpdateServicePing::PlainMethod);
    EXPECT_EQ(answers[1].attempt, 2);
    EXPECT_TRUE(answers[1].final);
    EXPECT_EQ(answers[1].verdict, ServiceVerdict::Accepted);
    EXPECT_EQ(answers[1].message, "Thanks for the ping.");
    EXPECT_TRUE(result->succeeded());
}

// Every kind of answer, one service each, in one ping: each is judged on its own and the
// next service is called all the same.
TEST_F(UpdateServicePingTest, JudgesEachKindOfAnswer)
{
    // 100 KiB is 102400 bytes, well past the 65536 that are accepted, so the transfer is cut off
    // midway.
    server.setFault("/RPC2/huge", {.generatedBytes = 100 * 1024});
    server.setFault("/RPC2/gone", {.status = 404});
    // Row order matters: answers are matched to rows by index, and the check of answers[4] below
    // relies on /RPC2/huge being the fifth row.
    const struct {
        std::string path;
        ServiceVerdict verdict;
        QString message;
    } cases[] = {
        {"/RPC2", ServiceVerdict::Accepted, QStringLiteral("Thanks for the ping.")},
        {"/RPC2/refusing", ServiceVerdict::Refused, QStringLiteral("This site is not listed here.")},
        {"/RPC2/broken", ServiceVerdict::Failed, QStringLiteral("The answer is not well-formed XML")},
        {"/RPC2/bomb", ServiceVerdict::Failed, QStringLiteral("The answer declares a document type")},
        {"/RPC2/huge", ServiceVerdict::Failed, {}},
        {"/RPC2/gone", ServiceVerdict::Failed, QStringLiteral("The service answered HTTP 404")},
    };
    QStringList services;
    for (const auto &each : cases)
        services.append(url(server, each.path));
    ASSERT_TRUE(send(services));

    // One answer per service also shows that a refusal alone brings no second call: /RPC2/refusing
    // gets a single, final answer, while the fault in the test above led to two.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (qsizetype i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(answers[i].endpoint, services[i]);
        EXPECT_EQ(answers[i].verdict, cases[i].verdict);
        EXPECT_TRUE(answers[i].message.startsWith(cases[i].message)) << answers[i].message.toStdString();
        EXPECT_TRUE(answers[i].final);
    }
    // An answer beyond the limit is given up where the limit is reached.
    EXPECT_EQ(answers[4].transferError, "The response is larger than 64 KiB");
    // Counts services, here one of six. A single acceptance is not enough for the ping to count as
    // succeeded.
    EXPECT_EQ(result->accepted, 1);
    EXPECT_FALSE(result->succeeded());
}

// Each row breaks one rule and keeps the rest valid: no service at all, a service that is not
// HTTP, a name of blanks, an address without a scheme, a changed page on the file scheme, and a
// feed given as a relative path. A new rule in start() needs a row of its own.
TEST_F(UpdateServicePingTest, RefusesWhatCannotBeSentAndSendsNothing)
{
    const QString service = url(server, "/RPC2");
    const struct {
        QStringList services;
        PingRequest request;
    } cases[] = {
        {{}, {Name, service, {}, {}}},
        {{QStringLiteral("ftp://example.com/RPC2")}, {Name, service, {}, {}}},
        {{service}, {QStringLiteral("  "), service, {}, {}}},
        {{service}, {Name, QStringLiteral("example.com"), {}, {}}},
        {{service}, {Name, service, QStringLiteral("file:///etc/passwd"), {}}},
        {{service}, {Name, service, {}, QStringLiteral("feed.xml")}},
    };
    for (const auto &each : cases)
        EXPECT_TRUE(ping.start(each.services, each.request));
    // The refusal is told through the return value: no request went out and no finished signal has
    // come, so a caller must not wait for one after a refusal.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(result.has_value());
}
