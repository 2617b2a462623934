/*
 * Checks what "indexnow submit" sends and what it reports, by running the program against a local
 * sandbox server. The tests follow a submission from its options and stored settings through the
 * split into requests, by host and by number of addresses, to the answers, repeated attempts and
 * the exit status. Faults set on the server before a run stand in for a service that refuses,
 * slows down or answers late. Answers are read from standard output as text, CSV or JSON, while
 * the summary is read from standard error. Exit status 0 means accepted, 1 not fully accepted, 2
 * refused before sending and 130 interrupted.
 */
#include "CliIndexNowFixture.h"
#include "TerminalRun.h"
#include "core/indexnow/IndexNowResponse.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

class CliIndexNowSubmitTest : public CliIndexNowFixture
{
protected:
    // Writes one address to a line, the last line ended too, and returns the path for --from-file.
    // The name is fixed, so a test that needs two lists at once cannot get both from here.
    QString writeAddressFile(const QStringList &lines) const
    {
        const QString path = TestEnvironment::home() + "/addresses.txt";
        TestEnvironment::writeFile(path, lines.join('\n').toUtf8() + '\n');
        return path;
    }
};

TEST_F(CliIndexNowSubmitTest, PostsTheExactJsonBodyWithItsContentType)
{
    const auto result = CliProcess::run({"indexnow", "submit", address("/"), address("/caf\u00e9?a=1&b=2")});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The line reads: request 1 of 1, host without port, number of addresses, status and its
    // meaning. Answers go to standard output and the summary to standard error, so a script can
    // read the one without the other.
    EXPECT_EQ(result.out, "1/1 127.0.0.1 (2 addresses): 202 " + IndexNowResponse::text(202).toUtf8() + "\n");
    EXPECT_EQ(result.err, "2 addresses in 1 request: 1 accepted, 0 not accepted, 0 not sent\n");
    const auto posts = indexNowPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/json; charset=utf-8");
    const std::string base = server.baseUrl();
    // The body is compared byte by byte, so the order of the fields counts as well. The "é" must
    // arrive as its UTF-8 bytes, %C3%A9, while "?", "=" and "&" stay as they are. The base URL is
    // spliced in because it is known only at run time.
    EXPECT_EQ(posts[0].body, R"({"host":"127.0.0.1","key":"0123456789abcdef","keyLocation":")" + base
                                 + R"(/0123456789abcdef.txt","urlList":[")" + base + R"(/",")" + base
                                 + R"(/caf%C3%A9?a=1&b=2"]})");
}

TEST_F(CliIndexNowSubmitTest, TenThousandAndOneAddressesGoInTwoRequests)
{
    // One address more than fits into a request: 10,000 go into the first and the one left over
    // into the second. They come from a file, which keeps a list this long off the command line.
    const QStringList pages = addresses("/page/", 10'001);
    const auto result = CliProcess::run({"indexnow", "submit", "--from-file", writeAddressFile(pages)});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The sandbox answers the first submission with 202 and the next with 200; both count as
    // accepted.
    EXPECT_EQ(result.out, "1/2 127.0.0.1 (10000 addresses): 202 " + IndexNowResponse::text(202).toUtf8()
                              + "\n2/2 127.0.0.1 (1 address): 200 " + IndexNowResponse::text(200).toUtf8() + "\n");
    const auto received = server.indexNowSubmissions();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].urls, standard(pages.first(10'000)));
    EXPECT_EQ(received[1].urls, standard(pages.sliced(10'000)));
}

TEST_F(CliIndexNowSubmitTest, AddressesOfTwoHostsGoInTwoRequests)
{
    // The same server under its other name. The command goes by the host in the address, so this
    // makes a second host without a second server.
    const std::string onLocalhost = "http://localhost:" + std::to_string(server.port()) + "/b";
    const auto result = CliProcess::run(
        {"indexnow", "submit", address("/a"), QString::fromStdString(onLocalhost), address("/c")});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const auto received = server.indexNowSubmissions();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].host, "127.0.0.1");
    // "/a" and "/c" share a request although the address on localhost stood between them on the
    // command line.
    EXPECT_EQ(received[0].urls, standard({address("/a"), address("/c")}));
    EXPECT_EQ(received[1].host, "localhost");
    // The key location follows the host of the request: localhost gets its own address for the key
    // file, not the one on 127.0.0.1.
    EXPECT_EQ(received[1].keyLocation, "http://localhost:" + std::to_string(server.port()) + "/0123456789abcdef.txt");
    EXPECT_EQ(received[1].urls, std::vector<std::string>{onLocalhost});
    EXPECT_TRUE(result.out.startsWith("1/2 127.0.0.1 (2 addresses): 202 "));
    EXPECT_TRUE(result.out.contains("\n2/2 localhost (1 address): 200 "));
}

TEST_F(CliIndexNowSubmitTest, EachAnswerIsReportedWithItsMeaningAndExitStatus)
{
    // The service's refusals, 400, 403 and 422, end with status 1; 200 and 202 end with 0.
    const struct {
        int status;
        std::string retryAfter;
        int exitCode;
    } cases[] = {
        {200, "", 0}, {202, "", 0}, {400, "", 1}, {403, "", 1}, {422, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        server.setFault("/indexnow", {.status = c.status, .retryAfter = c.retryAfter});
        const auto result = CliProcess::run({"indexnow", "submit", address("/a")});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // Output is compared as a whole, so a run may print one answer line and nothing else.
        EXPECT_EQ(result.out, QStringLiteral("1/1 127.0.0.1 (1 address): %1 %2\n")
                                  .arg(c.status)
                                  .arg(IndexNowResponse::text(c.status, QString::fromStdString(c.retryAfter)))
                                  .toUtf8());
    }
    EXPECT_TRUE(IndexNowResponse::text(429, "120").endsWith("Try again in 120 seconds."));
}

// CSV: a header line with the ledger's column names, then a row per answer; the summary stays
// on standard error.
TEST_F(CliIndexNowSubmitTest, CsvHasAHeaderAndOneRowPerAnswer)
{
    // The fault holds for one request. The first attempt gets 500, the second the sandbox's normal
    // answer, and the run still ends with status 0.
    server.setFault("/indexnow", {.status = 500, .times = 1});
    const auto result = CliProcess::run({"indexnow", "submit", address("/a"), "--format", "csv"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Rows end with CRLF, as usual in CSV. Skipping empty parts drops the piece behind the last
    // line ending, which leaves the header and two attempts: 3 rows.
    const QStringList rows = QString::fromUtf8(result.out).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << result.out.toStdString();
    EXPECT_EQ(rows[0], "batch,batches,endpoint,host,addresses,attempt,http_status,reason,transfer_error,retry_after,"
                       "retry_in_ms,started_at,total_ms,text");
    // In the order of the header: batch 1 of 1, the endpoint, the host, 1 address, attempt 1,
    // status 500.
    EXPECT_TRUE(rows[1].startsWith("1,1," + address("/indexnow") + ",127.0.0.1,1,1,500,")) << rows[1].toStdString();
    // The batch stays 1 and the attempt becomes 2. The "20" at the end accepts 200 as well as 202.
    EXPECT_TRUE(rows[2].startsWith("1,1," + address("/indexnow") + ",127.0.0.1,1,2,20")) << rows[2].toStdString();
    // A repeated attempt is not a further request in the summary: 500 and then success make one
    // request, accepted.
    EXPECT_TRUE(result.err.contains("1 address in 1 request: 1 accepted"));
}

TEST_F(CliIndexNowSubmitTest, JsonHasOneObjectPerAttemptAndOneForTheSubmission)
{
    // The service asks to wait an hour, longer than --max-wait allows: nothing more is sent.
    server.setFault("/indexnow", {.status = 429, .retryAfter = "3600000"});
    // The second host makes a second request, so there is something left that must not be sent.
    const QString onLocalhost = QStringLiteral("http://localhost:%1/b").arg(server.port());
    const auto slowedDown = CliProcess::run(
        {"indexnow", "submit", address("/a"), onLocalhost, "--json", "--max-wait", "60"});

    ASSERT_TRUE(slowedDown.finished);
    EXPECT_EQ(slowedDown.exitCode, 1);
    // The stop holds for the whole submission: the request for localhost is held back too, though
    // it never got a 429 itself.
    EXPECT_EQ(indexNowPosts().size(), 1u);
    QList<QJsonObject> lines = jsonLines(slowedDown.out);
    ASSERT_EQ(lines.size(), 2);
    // When and how long vary; they are there, named as the ledger names them.
    EXPECT_TRUE(lines[0].take("started_at").toString().endsWith('Z'));
    EXPECT_GE(lines[0].take("total_ms").toDouble(), 0.0);
    // The whole object is compared, which works only after the two varying fields were taken out
    // above; a field added to the output fails here. Retry-After counts seconds and is passed on
    // as text, whereas retry_in_ms is a number of milliseconds. The 3600000 expected there is one
    // hour, well over the 60 seconds of --max-wait.
    EXPECT_EQ(lines[0], (QJsonObject{{"batch", 1},
                                     {"batches", 2},
                                     {"endpoint", address("/indexnow")},
                                     {"host", "127.0.0.1"},
                                     {"addresses", 1},
                                     {"attempt", 1},
                                     {"http_status", 429},
                                     {"reason", "Too Many Requests"},
                                     {"transfer_error", QJsonValue::Null},
                                     {"retry_after", "3600000"},
                                     {"retry_in_ms", 3600000},
                                     {"text", IndexNowResponse::text(429, "3600000")}}));
    // The three counts are of requests, not addresses, and add up to "batches": 0 + 0 + 2 = 2. The
    // request answered with 429 counts as not sent, as it is still to be delivered.
    EXPECT_EQ(lines[1], (QJsonObject{{"outcome", "stopped"},
                                     {"addresses", 2},
                                     {"batches", 2},
                                     {"accepted", 0},
                                     {"not_accepted", 0},
                                     {"not_sent", 2},
                                     {"announcement", 1}}));
    // The number after "resume" is the "announcement" of the last JSON object, so a script can
    // build the command from either.
    EXPECT_TRUE(slowedDown.err.contains("\"velocast-cli indexnow resume 1\" sends the 2 unsent requests later."))
        << slowedDown.err.toStdString();

    // No answer at all, five times: no status, and the transfer's reason.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/indexnow").arg(SandboxEndpoints::closedPort());
    // Nothing listens on this port, so the connection fails and there is no HTTP status to report.
    const auto unreachable = CliProcess::run({"indexnow", "submit", address("/a"), "--endpoint", closed, "--json"});
    ASSERT_TRUE(unreachable.finished);
    EXPECT_EQ(unreachable.exitCode, 1);
    lines = jsonLines(unreachable.out);
    // Five attempts and the object for the submission.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[4].value("attempt").toInt(), 5);
    // The fifth attempt is the last, so there is no next wait to name.
    EXPECT_TRUE(lines[4].value("retry_in_ms").isNull());
    // Status and transfer error exclude each other: here the status is null and the error is
    // filled, while for the 429 above it was the other way round.
    EXPECT_TRUE(lines[0].value("http_status").isNull());
    EXPECT_FALSE(lines[0].value("transfer_error").toString().isEmpty());
    EXPECT_TRUE(lines[0].value("text").toString().startsWith("The IndexNow service could not be reached: "));
}

// Nothing reaches the wire, not even the sitemap's request, when anything is refused.
TEST_F(CliIndexNowSubmitTest, RefusalsSendNothingAndExitWithStatusTwo)
{
    // The sitemap is there and valid, so a case that names it is refused for its options, and a
    // fetch made too early would show in the request count.
    server.setPage("/sitemap.xml", "<urlset><url><loc>" + server.baseUrl() + "/a</loc></url></urlset>");
    // The file exists but holds line endings alone, which is a different refusal from a file that
    // cannot be read.
    const QString empty = TestEnvironment::home() + "/empty.txt";
    TestEnvironment::writeFile(empty, "\n\r\n");
    const QString page = address("/a");
    const QString sitemap = address("/sitemap.xml");
    // A usable page stands beside the bad value in many rows, to show that one bad part refuses
    // the whole call. "short" has 5 characters where 8 are needed; "0123456789abcdef/.." is long
    // enough but holds "/" and ".". The long address has 2,048 letters behind the base URL and so
    // passes the limit of 2,048 characters.
    const struct {
        QStringList arguments;
        std::string reason;
    } cases[] = {
        {{page, "--key", "short"},
         "velocast-cli indexnow submit: the IndexNow key must be 8 to 128 letters, digits or \"-\"."},
        {{page, "--key", "0123456789abcdef/.."},
         "velocast-cli indexnow submit: the IndexNow key must be 8 to 128 letters, digits or \"-\"."},
        {{page, "--key", ""}, "there is no IndexNow key"},
        {{"--sitemap", sitemap, "--key", "short"}, "the IndexNow key must be 8 to 128"},
        {{page, address("/a b")}, "is not a usable web address: Invalid path"},
        {{page, "ftp://127.0.0.1/a"}, "only http and https addresses are accepted"},
        {{page, "http://me@127.0.0.1/a"}, "it holds a user name or password"},
        {{page, "--endpoint", "indexnow"}, "IndexNow service: "},
        {{page, "--key-location", "ftp://127.0.0.1/k.txt"}, "key location: "},
        // The service would refuse the key file, and a silent "/KEY.txt" instead is not what was asked.
        {{page, "--key-location", QStringLiteral("http://localhost:%1/k.txt").arg(server.port())},
         "key location: http://localhost:" + std::to_string(server.port()) + "/k.txt is on localhost, but "
             + page.toStdString() + " is on 127.0.0.1"},
        {{page, "http://127.0.0.1:0/a"}, "port 0 names no service"},
        {{page, address("/") + QString(2048, QLatin1Char('a'))}, "it is longer than 2,048 characters"},
        {{"--sitemap", sitemap, "--sitemap-timeout", "0"}, "not a number of seconds from 1 to 604800: 0"},
        {{"--sitemap", sitemap, "--sitemap-timeout", "ten"}, "not a number of seconds"},
        {{page, "--max-wait", "0"}, "not a number of seconds from 1 to 604800: 0"},
        {{"--sitemap", "sitemap.xml"}, "velocast-cli indexnow submit: sitemap: "},
        {{"--from-file", empty}, "there are no addresses to announce."},
        {{"--from-file", TestEnvironment::home() + "/missing.txt"}, "missing.txt cannot be read"},
        {{}, "indexnow submit needs addresses, --from-file FILE or --sitemap URL"},
        {{page, "--sitemap", sitemap}, "only one of them"},
        {{"--from-file", empty, "--sitemap", sitemap}, "only one of them"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto result = CliProcess::run(QStringList{"indexnow", "submit"} + c.arguments);
        ASSERT_TRUE(result.finished);
        // Status 2 sets a refused call apart from a submission that was tried and failed, which
        // ends with 1.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.contains(c.reason.c_str())) << result.err.toStdString();
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CliIndexNowSubmitTest, OptionsReplaceTheStoredSettings)
{
    // Key, key location and endpoint all differ from the options given below. The stored endpoint
    // is a closed port, so a run that ignored --endpoint could not succeed.
    IndexNowSettings stored;
    stored.key = QStringLiteral("fedcba9876543210");
    stored.keyLocation = address("/elsewhere.txt");
    stored.endpoint = QStringLiteral("http://127.0.0.1:%1/indexnow").arg(SandboxEndpoints::closedPort());
    // save() gives back something that tests false when the settings were written.
    ASSERT_FALSE(stored.save(TestEnvironment::locations()));
    server.setPage("/keys/mine.txt", Key);

    const auto result = CliProcess::run({"indexnow", "submit", address("/a"), "--key", Key, "--key-location",
                                         address("/keys/mine.txt"), "--endpoint", address("/indexnow")});

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const auto received = server.indexNowSubmissions();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].key, Key);
    EXPECT_EQ(received[0].keyLocation, server.baseUrl() + "/keys/mine.txt");
    // The options were for this call only.
    EXPECT_EQ(IndexNowSettings::read(TestEnvironment::locations()).key, stored.key);
}

// As for submit: the request out gets its answer, nothing after it is sent.
TEST_F(CliIndexNowSubmitTest, SigintLetsTheRequestOutFinishAndSendsNoMore)
{
    // The delay keeps the first answer back for 1.5 seconds, which leaves time to send the signal
    // while the request is out.
    server.setFault("/indexnow", {.delay = 1500ms});
    CliProcess process;
    // 10,001 addresses make two requests, so one is still waiting when the signal comes.
    process.start({"indexnow", "submit", "--json", "--from-file", writeAddressFile(addresses("/page/", 10'001))});
    // The signal must wait until the server has the first post; sent earlier, it could end the run
    // before there was a request to finish.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return indexNowPosts().size() == 1; }, 30s));
    process.sendSignal(SIGINT);
    const auto result = process.waitForEnd();

    ASSERT_TRUE(result.finished);
    // By shell convention 128 plus the signal's number, and SIGINT is 2.
    EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
    EXPECT_EQ(indexNowPosts().size(), 1u);
    const QList<QJsonObject> lines = jsonLines(result.out);
    // One object for the request that was let finish and one for the submission; the unsent
    // request gets none of its own.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value("http_status").toInt(), 202);
    EXPECT_EQ(lines[1].value("outcome").toString(), "stopped");
    // One accepted and one not sent make up the two requests. The announcement number below is
    // what "indexnow resume" takes.
    EXPECT_EQ(lines[1].value("accepted").toInt(), 1);
    EXPECT_EQ(lines[1].value("not_sent").toInt(), 1);
    EXPECT_EQ(lines[1].value("announcement").toInt(), 1);
}

} // namespace

// At a terminal the wait for the ledger's last rows is said and erased before the summary; into
// a pipe nothing is said of it.
TEST_F(CliIndexNowSubmitTest, TheWaitForTheHistoryIsSaidOnlyAtATerminal)
{
    // The three bytes are the UTF-8 form of the ellipsis. The carriage return goes back to the
    // start of the line and ESC [ K erases to its end, so the summary is written over a clean
    // line.
    const QByteArray said = "Writing the announcement into the history \xe2\x80\xa6\r\x1b[K";
    const auto [result, text] = runWithTerminal(80, {"indexnow", "submit", address("/a")});
    EXPECT_EQ(result.exitCode, 0) << text.toStdString();
    const qsizetype at = text.indexOf(said);
    EXPECT_GE(at, 0) << text.toStdString();
    // The search starts where the message was found, so a summary printed before it would not
    // count.
    EXPECT_GT(text.indexOf("1 address in 1 request: 1 accepted", at), at) << text.toStdString();

    // The same command with its output captured and no terminal: the message must be missing
    // altogether, not merely erased.
    const auto piped = CliProcess::run({"indexnow", "submit", address("/b")});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_FALSE(piped.err.contains("Writing the announcement")) << piped.err.toStdString();
}
