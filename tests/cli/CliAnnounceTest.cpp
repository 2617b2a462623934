/*
 * Runs the command-line program's ping and websub publish commands against the fixture's server,
 * then compares the exit status, the printed output, the requests the server saw and the rows in
 * the history file. Exit status 0 stands for every endpoint accepting, 1 for a refusal, a failure
 * or no hub found, and 130 for an interrupted run. The indexnow tables hold the ping and WebSub
 * records too, told apart by their channel column.
 */
#include "CliFixture.h"
#include "support/PlainSql.h"

#include <csignal>

using namespace std::chrono_literals;

namespace {

// velocast-cli ping and websub publish against the sandbox's update service and hub.
class CliAnnounceTest : public CliFixture
{
protected:
    QString address(const std::string &path) const { return SandboxEndpoints::url(server, path); }

    QString servicesFile(const std::vector<std::string> &paths) const
    {
        // The comment and the blank line must be skipped by the program: four paths still have to
        // count as four services.
        QByteArray text = "# the sandbox's update services\n\n";
        for (const std::string &path : paths)
            text += address(path).toUtf8() + "\n";
        return ownFile(QStringLiteral("services.txt"), text);
    }

    // The empty piece after the last line break is skipped. A line that is not a JSON object
    // becomes an empty object, so it still counts and then fails the checks on its values.
    static QList<QJsonObject> jsonLines(const QByteArray &out)
    {
        QList<QJsonObject> lines;
        for (const QByteArray &line : out.split('\n')) {
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }

    QList<QVariantMap> rows(const QString &sql) const
    {
        return PlainSql(TestEnvironment::locations().historyFile).rows(sql);
    }
};

} // namespace

// Every service is called in the list's order; one answer per row in JSON, each in the ledger
// with the service's message, and the exit status says not every service accepted.
TEST_F(CliAnnounceTest, PingCallsEveryServiceAndKeepsEachAnswer)
{
    const QString list = servicesFile({"/RPC2", "/RPC2/plain", "/RPC2/refusing", "/RPC2/broken"});
    const auto result = CliProcess::run(
        {"ping", "--name", "Tea & Cake", "--url", address("/"), "--services", list, "--format", "json"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("4 update services: 2 accepted, 2 not accepted, 0 not sent"))
        << result.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(result.out);
    // Four services give five lines because /RPC2/plain is called twice: refused at first,
    // accepted on the second attempt.
    ASSERT_EQ(lines.size(), 5);
    const char *verdicts[] = {"accepted", "refused", "accepted", "refused", "failed"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[i].value("verdict").toString(), verdicts[i]) << i;
    // Index 2 is that second call, the one made with the plain ping method.
    EXPECT_EQ(lines[2].value("method").toString(), "weblogUpdates.ping");

    const auto announcements = rows(QStringLiteral("SELECT channel, front_end, source, source_name, outcome FROM "
                                                   "indexnow_announcements"));
    ASSERT_EQ(announcements.size(), 1);
    EXPECT_EQ(announcements[0].value("channel"), "ping");
    EXPECT_EQ(announcements[0].value("front_end"), "command line");
    EXPECT_EQ(announcements[0].value("source"), "file");
    EXPECT_EQ(announcements[0].value("source_name"), list);
    EXPECT_EQ(announcements[0].value("outcome"), "completed");
    const auto requests = rows(QStringLiteral("SELECT endpoint, attempt, message FROM indexnow_requests ORDER BY id"));
    ASSERT_EQ(requests.size(), 5);
    // In call order the rows are /RPC2, /RPC2/plain twice and then /RPC2/refusing, so index 3
    // holds the refusing service's message.
    EXPECT_EQ(requests[3].value("message"), "This site is not listed here.");
    const auto states = rows(
        QStringLiteral("SELECT endpoint, address, state, attempts FROM indexnow_addresses ORDER BY endpoint"));
    // One row per service, not per request: the two calls to /RPC2/plain share a row with attempts
    // at 2.
    ASSERT_EQ(states.size(), 4);
    QStringList seen;
    for (const QVariantMap &row : states) {
        EXPECT_EQ(row.value("address"), address("/"));
        // Sections 0 to 2 are the scheme, an empty part and the host, so section 3 onwards leaves
        // the path without its leading slash.
        seen.append(row.value("endpoint").toString().section(QLatin1Char('/'), 3) + QLatin1Char(' ')
                    + row.value("state").toString() + QLatin1Char(' ') + row.value("attempts").toString());
    }
    EXPECT_EQ(seen, (QStringList{"RPC2 accepted 1", "RPC2/broken failed 1", "RPC2/plain accepted 2",
                                 "RPC2/refusing refused 1"}));

    // With a single accepting service the exit status is 0, and without the JSON format the
    // service's own message appears in the output.
    const auto allAccepted = CliProcess::run(
        {"ping", "--name", "Tea", "--url", address("/"), "--services", servicesFile({"/RPC2"})});
    EXPECT_EQ(allAccepted.exitCode, 0) << allAccepted.err.toStdString();
    EXPECT_TRUE(allAccepted.out.contains("Thanks for the ping.")) << allAccepted.out.toStdString();
}

// Without --services, the list the Update Services window keeps; without --name, its name.
TEST_F(CliAnnounceTest, PingUsesTheSavedListAndName)
{
    TestEnvironment::writeFile(TestEnvironment::locations().updateServicesFile, address("/RPC2").toUtf8() + "\n");
    TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, "[updateservices]\nname=Saved Name\n");
    const auto result = CliProcess::run({"ping", "--url", address("/")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Stops the test here unless exactly one ping arrived, since the next line reads the first
    // element.
    ASSERT_EQ(server.pings().size(), 1u);
    EXPECT_EQ(server.pings()[0].parameters[0], "Saved Name");
    // The ledger is shared, but a ping is no IndexNow answer.
    const auto status = CliProcess::run({"indexnow", "status"});
    EXPECT_TRUE(status.out.isEmpty()) << status.out.toStdString();
    EXPECT_TRUE(status.err.contains("Nothing has been announced to IndexNow yet.")) << status.err.toStdString();
}

// Covers three cases: hubs found through the feed, hubs given with --hub, and a page that names
// none.
TEST_F(CliAnnounceTest, WebSubPublishFindsTheHubsAndKeepsTheirAnswers)
{
    const QString feed = address("/feeds/rss.xml");
    const auto result = CliProcess::run({"websub", "publish", feed});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    ASSERT_EQ(server.hubPublishes().size(), 1u);
    EXPECT_EQ(server.hubPublishes()[0].path, "/hub/queued");
    EXPECT_EQ(server.hubPublishes()[0].url, feed.toStdString());

    const auto refused = CliProcess::run(
        {"websub", "publish", feed, "--hub", address("/hub/refusing"), "--hub", address("/hub")});
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("2 hubs: 1 accepted, 1 not accepted")) << refused.err.toStdString();

    const auto noHub = CliProcess::run({"websub", "publish", address("/submissions")});
    EXPECT_EQ(noHub.exitCode, 1);
    EXPECT_TRUE(noHub.err.contains("names no WebSub hub")) << noHub.err.toStdString();

    const auto announcements = rows(
        QStringLiteral("SELECT channel, outcome FROM indexnow_announcements WHERE channel = 'websub'"));
    // Three runs leave two rows, because the run that found no hub records no announcement.
    EXPECT_EQ(announcements.size(), 2);
    // The feed is accepted once at /hub/queued in the first run and once at /hub in the second;
    // the refusal at /hub/refusing does not count.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) AS n FROM indexnow_addresses WHERE address = '%1' AND state = "
                                  "'accepted'")
                       .arg(feed))[0]
                  .value("n")
                  .toInt(),
              2);
}

// As for submit: the call out gets its answer, nothing after it is sent, and the exit says so.
TEST_F(CliAnnounceTest, SigintLetsTheCallOutFinishAndSendsNoMore)
{
    // Holds back the first answer for 1.5 seconds, so the signal can arrive while that call is
    // still out.
    server.setFault("/RPC2", {.delay = 1500ms});
    CliProcess process;
    process.start(
        {"ping", "--name", "Tea", "--url", address("/"), "--services", servicesFile({"/RPC2", "/RPC2/refusing"})});
    // A signal sent before the server has the request could end the run with no call made, and the
    // counts below would differ.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return server.requestCount() == 1; }, 30s));
    process.sendSignal(SIGINT);
    const auto result = process.waitForEnd();
    ASSERT_TRUE(result.finished);
    // 130 is 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
    // Still one request after the end, so the second service was not contacted.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(result.err.contains("2 update services: 1 accepted, 0 not accepted, 1 not sent"))
        << result.err.toStdString();
    // A run that reaches the end of its list is recorded as completed even with refusals; stopped
    // marks the interrupted one.
    EXPECT_EQ(rows(QStringLiteral("SELECT outcome FROM indexnow_announcements"))[0].value("outcome"), "stopped");
}
