#include "CliIndexNowFixture.h"
#include "core/history/HistoryDatabase.h"
#include "support/PlainSql.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// What the ledger in history.sqlite holds after "indexnow submit" and "indexnow resume".
class CliIndexNowLedgerTest : public CliIndexNowFixture
{
protected:
    // Each row as "column=value" pairs joined by " ", for readable comparisons.
    static QStringList table(const QString &sql)
    {
        // The file is opened anew for each query, so the result reflects what the program has
        // written by then.
        PlainSql plain(TestEnvironment::locations().historyFile);
        QStringList lines;
        for (const QVariantMap &row : plain.rows(sql)) {
            QStringList cells;
            // QVariantMap keeps its keys sorted, so the cells come in alphabetical order and not
            // in the order of the SELECT. Expected strings must follow that: "attempts=1
            // state=refused", whichever column was asked for first. NULL is spelled out to keep it
            // apart from an empty text.
            for (auto cell = row.constBegin(); cell != row.constEnd(); ++cell)
                cells.append(cell.key() + '='
                             + (cell.value().isNull() ? QStringLiteral("NULL") : cell.value().toString()));
            lines.append(cells.join(' '));
        }
        return lines;
    }

    static QVariant value(const QString &sql) { return PlainSql(TestEnvironment::locations().historyFile).value(sql); }

    // Reaches the same server under a second host name, which the program treats as another host
    // with a request of its own.
    QString onLocalhost(const std::string &path) const
    {
        return QStringLiteral("http://localhost:%1").arg(server.port()) + QString::fromStdString(path);
    }

    // A sitemap of the pages, each with its lastmod.
    void serveSitemap(const std::vector<std::pair<std::string, std::string>> &pages)
    {
        // The lastmod text is put in as given, so a test can use a plain date or a full time.
        std::string body = R"(<?xml version="1.0"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">)";
        for (const auto &[path, lastmod] : pages)
            body += "<url><loc>" + server.baseUrl() + path + "</loc><lastmod>" + lastmod + "</lastmod></url>";
        // Each call replaces the sitemap at the same address, as if the site had changed between
        // two submits.
        server.setPage("/sitemap.xml", body + "</urlset>", "application/xml");
    }

    // The addresses the service received in the last call, in order.
    std::vector<std::string> announcedSince(std::size_t before) const
    {
        // With 2 addresses received before and 3 now, only the third is returned. The start is
        // capped at the size, so a count that is too large gives an empty list.
        const std::vector<std::string> all = announced();
        return {all.begin() + std::ptrdiff_t(std::min(before, all.size())), all.end()};
    }
};

TEST_F(CliIndexNowLedgerTest, ATwoHostTwoServiceAnnouncementHasARowPerAttemptAndPerAddressAndService)
{
    // The second service fails once and then recovers, so just one of the requests needs a second
    // attempt.
    server.setFault("/indexnow/second", {.status = 500, .times = 1});
    const QString first = address("/indexnow");
    const QString second = address("/indexnow/second");
    const auto result = CliProcess::run(
        {"indexnow", "submit", address("/a"), onLocalhost("/b"), "--endpoint", first, "--endpoint", second});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("2/4 127.0.0.1 (1 address) to %1: 500 ").arg(second).toUtf8()));
    // The wait is so short because the tests run with shortened seconds.
    EXPECT_TRUE(result.out.contains("Attempt 1 of 5; trying again in 0.001 seconds."));

    // Ids and texts can be compared as they are, but the end time varies, so the query only asks
    // whether it is set.
    EXPECT_EQ(table("SELECT id, outcome, front_end, source, addresses, skipped, key_location, ended_at IS NOT NULL "
                    "AS ended FROM indexnow_announcements"),
              QStringList{"addresses=2 ended=1 front_end=command line id=1 key_location=NULL outcome=completed "
                          "skipped=0 source=addresses"});
    // The server's address varies, so the query turns it into 1 for the first service and 0 for
    // the second. Four requests and one retry give five rows, in the order of sending: both
    // services for one host, then both for the next.
    EXPECT_EQ(table("SELECT endpoint = '" + first
                    + "' AS first, host, addresses, attempt, http_status, "
                      "transfer_error FROM indexnow_requests ORDER BY id"),
              (QStringList{
                  "addresses=1 attempt=1 first=1 host=127.0.0.1 http_status=202 transfer_error=NULL",
                  "addresses=1 attempt=1 first=0 host=127.0.0.1 http_status=500 transfer_error=NULL",
                  "addresses=1 attempt=2 first=0 host=127.0.0.1 http_status=200 transfer_error=NULL",
                  "addresses=1 attempt=1 first=1 host=localhost http_status=200 transfer_error=NULL",
                  "addresses=1 attempt=1 first=0 host=localhost http_status=200 transfer_error=NULL",
              }));
    // An address keeps only its latest result: the one that met the 500 has 2 attempts and status
    // 200. The failed attempt remains visible in the requests table alone. Status 202 counts as
    // accepted just like 200.
    EXPECT_EQ(table("SELECT endpoint = '" + first
                    + "' AS first, address, state, attempts, http_status, "
                      "answered_at IS NOT NULL AS answered FROM indexnow_addresses ORDER BY first DESC, address"),
              (QStringList{
                  "address=" + address("/a") + " answered=1 attempts=1 first=1 http_status=202 state=accepted",
                  "address=" + onLocalhost("/b") + " answered=1 attempts=1 first=1 http_status=200 state=accepted",
                  "address=" + address("/a") + " answered=1 attempts=2 first=0 http_status=200 state=accepted",
                  "address=" + onLocalhost("/b") + " answered=1 attempts=1 first=0 http_status=200 state=accepted",
              }));
    // What the announcement kept to send is let go once its end is written, before the command exits.
    EXPECT_EQ(value("SELECT COUNT(*) FROM indexnow_pending").toInt(), 0);
}

TEST_F(CliIndexNowLedgerTest, RetriesAreRecordedAsAttemptsAndARefusalIsNeverRetried)
{
    // A fault that applies n times takes n + 1 attempts: two answers of 500 lead to a third
    // request, which is accepted. The refusals have no such limit, yet must still be sent only
    // once.
    const struct {
        SandboxServer::Fault fault;
        int exitCode;
        int attempts;
        const char *state;
    } cases[] = {
        {{.status = 429, .retryAfter = "2", .times = 1}, 0, 2, "accepted"},
        {{.status = 500, .times = 2}, 0, 3, "accepted"},
        {{.status = 403}, 1, 1, "refused"},
        {{.status = 422}, 1, 1, "refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault.status);
        // The former case's fault may still be active, as the refusals never run out by
        // themselves.
        server.clearFaults();
        server.setFault("/indexnow", c.fault);
        // The server keeps counting through all the cases, so each case looks at the difference.
        const std::size_t before = indexNowPosts().size();
        const auto result = CliProcess::run({"indexnow", "submit", address("/a")});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_EQ(indexNowPosts().size() - before, std::size_t(c.attempts));
        // Each case adds an announcement to the same database, and the highest id is the one just
        // made.
        const QString announcement = value("SELECT MAX(id) FROM indexnow_announcements").toString();
        EXPECT_EQ(value("SELECT COUNT(*) FROM indexnow_requests WHERE announcement_id = " + announcement).toInt(),
                  c.attempts);
        EXPECT_EQ(table("SELECT state, attempts FROM indexnow_addresses WHERE announcement_id = " + announcement),
                  QStringList{QStringLiteral("attempts=%1 state=%2").arg(c.attempts).arg(c.state)});
    }
    // The 429's wait is the one it asked for, in the test's short seconds.
    EXPECT_EQ(value("SELECT retry_after FROM indexnow_requests WHERE http_status = 429").toString(), "2");
}

TEST_F(CliIndexNowLedgerTest, AnAnnouncementOutOfTimeIsStoppedAndResumeSendsExactlyWhatIsLeft)
{
    const QStringList pages{address("/a"), onLocalhost("/b"), address("/c")};
    // The first service takes the first request; the second asks to wait longer than --max-wait.
    server.setFault("/indexnow/slow", {.status = 429, .retryAfter = "3600000"});
    const auto first = CliProcess::run({"indexnow", "submit", pages[0], pages[1], pages[2], "--endpoint",
                                        address("/indexnow"), "--endpoint", address("/indexnow/slow"), "--max-wait",
                                        "60"});
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains("Stopped: the next retry would have ended after --max-wait."));
    EXPECT_EQ(value("SELECT outcome FROM indexnow_announcements WHERE id = 1").toString(), "stopped");
    // The 127.0.0.1 batch went to the first service; the second service's request and every
    // later one stayed unsent.
    EXPECT_EQ(value("SELECT COUNT(*) FROM indexnow_addresses WHERE state = 'unsent'").toInt(), 4);
    // Six pairs less the two the first service accepted leave the four counted above. The server
    // has seen two requests: the accepted one and the one answered with 429.
    const int answered = int(indexNowPosts().size());
    EXPECT_EQ(answered, 2);

    // The slow service must answer normally now, or resuming would run into the same long wait.
    server.clearFaults();
    const auto resumed = CliProcess::run({"indexnow", "resume", "1"});
    ASSERT_TRUE(resumed.finished);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    const auto posts = indexNowPosts();
    std::vector<std::pair<std::string, std::string>> sent;
    // Cutting the body at its first comma leaves the part that names the host, which together with
    // the path identifies a request.
    for (std::size_t i = std::size_t(answered); i < posts.size(); ++i)
        sent.emplace_back(posts[i].path, posts[i].body.substr(0, posts[i].body.find(',')));
    // Sorted so that the comparison does not depend on the order in which the requests were sent.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                        {"/indexnow", R"({"host":"localhost")"},
                        {"/indexnow/slow", R"({"host":"127.0.0.1")"},
                        {"/indexnow/slow", R"({"host":"localhost")"},
                    }));
    EXPECT_EQ(value("SELECT outcome FROM indexnow_announcements WHERE id = 1").toString(), "completed");
    // Two pairs from the first call and four from the resumed one make up all six.
    EXPECT_EQ(value("SELECT COUNT(*) FROM indexnow_addresses WHERE state = 'accepted'").toInt(), 6);

    // Resuming a finished announcement is no error, while an unknown one is, with code 1.
    const auto again = CliProcess::run({"indexnow", "resume", "1"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains("Announcement 1 has nothing left to send.")) << again.err.toStdString();
    const auto missing = CliProcess::run({"indexnow", "resume", "7"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("velocast-cli indexnow resume: there is no announcement 7."))
        << missing.err.toStdString();
}

TEST_F(CliIndexNowLedgerTest, OnlyChangedSendsNewPagesAndPagesChangedSinceTheyWereTaken)
{
    // Returns the addresses that this call alone brought to the service, along with the summary
    // from standard error.
    const auto submitChanged = [&] {
        const std::size_t before = announced().size();
        const auto result = CliProcess::run({"indexnow", "submit", "--sitemap", address("/sitemap.xml"), "--changed"});
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return std::make_pair(announcedSince(before), result.err);
    };
    // One page has a plain date and the other a full time, so both forms of lastmod go through the
    // comparison.
    serveSitemap({{"/a", "2020-01-01"}, {"/b", "2020-01-01T10:00:00+00:00"}});
    auto [sent, summary] = submitChanged();
    EXPECT_EQ(sent, standard({address("/a"), address("/b")}));

    // The sitemap is unchanged and both dates lie before the moment the service took the pages, so
    // nothing is sent. Skipping everything still ends with code 0.
    std::tie(sent, summary) = submitChanged();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(summary.contains("2 addresses in 0 requests: 0 accepted, 0 not accepted, 0 not sent, 2 skipped as "
                                 "unchanged"))
        << summary.toStdString();

    // A lastmod in 2999 is later than the moment /b was taken, so /b counts as changed; /a does
    // not.
    serveSitemap({{"/a", "2020-01-01"}, {"/b", "2999-01-01"}});
    std::tie(sent, summary) = submitChanged();
    EXPECT_EQ(sent, standard({address("/b")}));

    // The date of /b is back before the time it was taken, so only the page the service has never
    // had is sent.
    serveSitemap({{"/a", "2020-01-01"}, {"/b", "2020-01-01"}, {"/new", "2020-01-01"}});
    std::tie(sent, summary) = submitChanged();
    EXPECT_EQ(sent, standard({address("/new")}));
    // This was the fourth submit. Skipped pages get rows of their own, so the announcement still
    // accounts for all three pages.
    EXPECT_EQ(table("SELECT state, COUNT(*) AS n FROM indexnow_addresses WHERE announcement_id = 4 GROUP BY state"),
              (QStringList{"n=1 state=accepted", "n=2 state=skipped"}));

    // Another service has taken nothing yet: everything goes to it.
    const std::size_t before = announced().size();
    // What counts as taken is kept per service, so the three pages skipped or taken elsewhere are
    // all new to this one.
    const auto elsewhere = CliProcess::run({"indexnow", "submit", "--sitemap", address("/sitemap.xml"), "--changed",
                                            "--endpoint", address("/indexnow/other")});
    EXPECT_EQ(elsewhere.exitCode, 0);
    EXPECT_EQ(announcedSince(before).size(), 3u);
}

TEST_F(CliIndexNowLedgerTest, DryRunPrintsThePlanAndSendsNothing)
{
    const auto result = CliProcess::run({"indexnow", "submit", address("/a"), onLocalhost("/b"), address("/c"),
                                         "--dry-run", "--endpoint", address("/indexnow"), "--endpoint",
                                         address("/indexnow/second")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString first = address("/indexnow");
    const QString second = address("/indexnow/second");
    // The plan has a heading for each service and host with the addresses under it, so /a and /c
    // are listed together although /b was given between them. The empty last entry makes the
    // joined text end with a line break.
    EXPECT_EQ(QString::fromUtf8(result.out),
              QStringList({"# " + first + " 127.0.0.1 (2 addresses)", address("/a"), address("/c"),
                           "# " + first + " localhost (1 address)", onLocalhost("/b"),
                           "# " + second + " 127.0.0.1 (2 addresses)", address("/a"), address("/c"),
                           "# " + second + " localhost (1 address)", onLocalhost("/b"), ""})
                  .join('\n'));
    // Three addresses on two hosts for two services make four requests. The summary goes to
    // standard error, which keeps standard output down to the plan.
    EXPECT_EQ(result.err, "Dry run: 3 addresses would go in 4 requests; nothing was sent.\n");
    EXPECT_TRUE(indexNowPosts().empty());
}

TEST_F(CliIndexNowLedgerTest, AKilledAnnouncementIsMarkedInterruptedAtTheNextOpening)
{
    // The service never answers, which holds the announcement in its running state long enough to
    // look at it and then kill it.
    server.setFault("/indexnow", {.hang = true});
    CliProcess process;
    process.start({"indexnow", "submit", address("/a")});
    // The program must have sent its request before it is killed. The waits poll, since the test
    // and the program run side by side.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return indexNowPosts().size() == 1; }, 30s));
    // The announcement's row is written before the first request goes out.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return value("SELECT outcome FROM indexnow_announcements").toString() == "running"; }, 10s));
    // Until an answer comes, the address waits among the announcement's pending ones.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return value("SELECT COUNT(*) FROM indexnow_pending").toInt() == 1; }, 10s));
    // An address gets its row only when it is settled, so there is none while the answer is
    // outstanding.
    EXPECT_EQ(value("SELECT COUNT(*) FROM indexnow_addresses").toInt(), 0);
    // SIGKILL cannot be caught, so the program has no chance to write an ending itself. Waiting
    // for its end comes next, so that it is gone before the database is opened again.
    process.sendSignal(SIGKILL);
    process.waitForEnd();
    server.clearFaults();

    // Opening the database is what does the repair: the running announcement becomes interrupted,
    // and its pending address moves to the addresses table as unsent. That is the state resume
    // picks up from.
    ASSERT_TRUE(HistoryDatabase::open(TestEnvironment::locations().historyFile).ok());
    EXPECT_EQ(value("SELECT outcome FROM indexnow_announcements").toString(), "interrupted");
    EXPECT_EQ(value("SELECT state FROM indexnow_addresses").toString(), "unsent");
    EXPECT_EQ(value("SELECT COUNT(*) FROM indexnow_pending").toInt(), 0);
    const auto resumed = CliProcess::run({"indexnow", "resume", "1"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_EQ(value("SELECT state FROM indexnow_addresses").toString(), "accepted");
}

TEST_F(CliIndexNowLedgerTest, StatusShowsTheLastAnswerAndAKeyThatStoppedWorking)
{
    // The service takes the key once and refuses it from then on.
    server.setFault("/indexnow", {.status = 403, .after = 1});
    // The accepted submit has to come first: a key can only be said to have stopped working where
    // it worked before.
    ASSERT_EQ(CliProcess::run({"indexnow", "submit", address("/a")}).exitCode, 0);
    const auto refused = CliProcess::run({"indexnow", "submit", address("/a")});
    EXPECT_EQ(refused.exitCode, 1);
    // The text ends before the time, which differs from run to run.
    const QString warning = QStringLiteral("the key stopped working on 127.0.0.1 since ");
    EXPECT_TRUE(refused.err.contains(("velocast-cli indexnow submit: " + warning).toUtf8()))
        << refused.err.toStdString();

    const auto status = CliProcess::run({"indexnow", "status"});
    ASSERT_TRUE(status.finished);
    EXPECT_EQ(status.exitCode, 0);
    const QStringList lines = QString::fromUtf8(status.out).split('\n', Qt::SkipEmptyParts);
    // A heading and one line. Two submits went to the same host and service, and only the last
    // answer, the 403, is shown.
    ASSERT_EQ(lines.size(), 2) << status.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Host       Service")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("127.0.0.1  " + address("/indexnow") + "  403  ")) << lines[1].toStdString();
    // The warning goes to standard error, so the table on standard output stays at its two lines.
    EXPECT_TRUE(status.err.startsWith(("velocast-cli indexnow status: " + warning).toUtf8()))
        << status.err.toStdString();

    // The stored values under the ledger's names.
    const auto json = CliProcess::run({"indexnow", "status", "--format", "json"});
    // There is one pair of host and service, so the output is a single object and can be parsed as
    // a whole.
    const QJsonObject answer = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(answer.value("host").toString(), "127.0.0.1");
    EXPECT_EQ(answer.value("http_status").toInt(), 403);
    EXPECT_TRUE(answer.value("transfer_error").isNull());
    EXPECT_TRUE(answer.value("key_refused_since").toString().endsWith('Z'));
    // The second submit brought both the first refusal and the latest answer, so the two times
    // must be equal.
    EXPECT_EQ(answer.value("key_refused_since"), answer.value("answered_at"));
    const auto csv = CliProcess::run({"indexnow", "status", "--format", "csv"});
    EXPECT_TRUE(csv.out.startsWith("host,endpoint,http_status,transfer_error,answered_at,key_refused_since\r\n"))
        << csv.out.toStdString();
}

} // namespace
