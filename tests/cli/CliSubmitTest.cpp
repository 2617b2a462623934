/*
 * Runs the submit command as a child process against a local sandbox server and checks that the
 * accounts of a run agree: the requests the server recorded, the lines on standard output and
 * standard error, and the rows in the history. A test writes the address list and sets the
 * server's faults before it starts the command, because the child must find them in place. The
 * server's record of requests grows through a test, so a test that looks at two runs tells them
 * apart by index. Size checks that come before indexing are ASSERTs, so that a wrong count ends
 * the test instead of reading past the end.
 */
#include "CliFixture.h"
#include "core/history/TargetVerdict.h"
#include "core/indexnow/IndexNowResponse.h"
#include "core/run/RequestBodies.h"
#include "core/run/SubmissionRun.h"
#include "core/run/SubmissionView.h"
#include "core/site/SubmissionFile.h"
#include "support/PlainSql.h"
#include "support/SilentListener.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace std::chrono_literals;

namespace {

// The window as the run sees it, for sending the same details the window's way.
class WindowStandIn : public SubmissionView
{
public:
    explicit WindowStandIn(SiteDetails details)
        : m_details(std::move(details))
    {
    }
    SiteDetails siteDetails() const override { return m_details; }
    void setCaption(const QString &) override {}
    void setRunning(bool) override {}
    void setStatusText(const QString &) override {}
    void setProgress(qsizetype, qsizetype) override {}
    // A run with complete details has nothing to tell the user, so a message of any kind fails the
    // test and its text says why.
    void showMessage(const QString &text) override { ADD_FAILURE() << text.toStdString(); }
    void showSummary(qsizetype) override { summaryShown = true; }

    // Set by showSummary and polled by the waiting test, which has no other sign from the view
    // that the run has reached its end.
    bool summaryShown = false;

private:
    SiteDetails m_details;
};

class CliSubmitTest : public CliFixture
{
};

// What goes over the wire is what the window sends for the same details, request for request:
// the same pages in file order, then the service, with the same headers and bodies.
TEST_F(CliSubmitTest, RequestsAreTheWindowsByteForByte)
{
    // The pages are out of numeric order on purpose: a command that sorted them would send 1, 2, 3
    // and fail the path checks below.
    writeDatabase({3, 1, 2});
    // From a file, as File "Open" reads it, then one field replaced by an option.
    SiteDetails inFile = goodDetails();
    // An accented letter, quotes and an ampersand make any difference in character encoding or
    // escaping show up in the bodies.
    inFile.title = QStringLiteral("Café, \"quoted\" & more");
    inFile.keywords = QStringLiteral("cartoons");
    const QString file = TestEnvironment::home() + "/site.vlf";
    // A true result here means that the file could not be saved.
    ASSERT_FALSE(SaveSubmissionFile(file, inFile));
    // What Open would show: the file's code page decides how the title reads back.
    SiteDetails sent;
    sent.setFromFileLines(LoadSubmissionFile(file).lines);
    // Plain ASCII survives the code page, so this field must read back unchanged; it shows that
    // the file was really loaded. The title is not compared, as it may read back differently.
    EXPECT_EQ(sent.keywords, inFile.keywords);
    // Mirrors the --email option given below, so that these details equal the file's with the
    // option laid over them.
    sent.email = QStringLiteral("other@mysite.test");

    const auto result = CliProcess::run({"submit", file, "--email", sent.email});
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // A copy, taken before the window's run adds its own requests to the server's record.
    const auto cliRequests = server.requests();
    ASSERT_EQ(cliRequests.size(), 4u);

    const std::vector<std::string> paths{pagePath(3), pagePath(1), pagePath(2), EnginePath};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(cliRequests[i].method, "POST");
        EXPECT_EQ(cliRequests[i].path, paths[i]);
        // SubmitHeader() gives the whole header line, name and line end included, while the server
        // keeps the bare value. The name is cut from one side and the line end added to the other
        // so that the two can be compared.
        EXPECT_EQ(cliRequests[i].header("Content-Type") + "\r\n",
                  SubmitHeader().toStdString().substr(std::string("Content-Type: ").size()));
    }
    // Built from the details as read back from the file, not from those saved, because the command
    // saw only what the file's code page kept. One body serves all three pages.
    const std::string ffaBody = BuildFfaBody(sent.title, sent.url, sent.category, sent.email).toStdString();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(cliRequests[i].body, ffaBody);
    EXPECT_EQ(cliRequests[3].body, BuildEngineBody(sent.url, sent.email).toStdString());

    // The window's own run over the same lot.vl with the same details.
    WindowStandIn window(sent);
    // Uses the same locations as the child process, so both runs read the same lot.vl.
    SubmissionRun run(window, TestEnvironment::locations());
    // Shortens the run's pause so that the test does not wait on it.
    run.setPauseInterval(1ms);
    run.Submit();
    // Submit() returns before the run is over, so the test has to wait. It waits for both signs,
    // since neither proves the other: the summary, and eight requests in the record, four from the
    // command and four from the window.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return window.summaryShown && server.requestCount() == 8; }, 30s));
    const auto all = server.requests();
    // Request i of the command is paired with request i + 4 of the window: 0 with 4 for page 3, up
    // to 3 with 7 for the service.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto &cli = all[i];
        const auto &win = all[i + 4];
        EXPECT_EQ(cli.method, win.method);
        EXPECT_EQ(cli.target, win.target);
        EXPECT_EQ(cli.headers, win.headers) << cli.path;
        EXPECT_EQ(cli.body, win.body) << cli.path;
    }
}

TEST_F(CliSubmitTest, OneRequestAtATimeAndTheServiceAfterTheLastPage)
{
    writeDatabase({1, 2, 3});
    // The delay holds the second page's answer open long enough that a request sent without
    // waiting for it would start before it ended.
    server.setFault(pagePath(2), SandboxServer::Fault{.delay = 200ms});
    const auto result = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    // With i = 2, page 3 may not start before the delayed page 2 has ended; with i = 3, the
    // service may not start before page 3 has ended. Equal times pass, as the clock may not tell
    // two close moments apart.
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_LE(requests[i - 1].ended, requests[i].started) << requests[i].path;
}

// Each --json line is a finished page as the history recorded it; the last is the run.
TEST_F(CliSubmitTest, JsonLinesMatchTheRunHistory)
{
    // Three entries for three different endings: page 1 answers normally, page 2 is given a 503
    // below, and nothing listens on the third one's port, so it gives no HTTP status at all.
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                               pageAddress(1).toUtf8() + "\r\n" + pageAddress(2).toUtf8() + "\r\nhttp://127.0.0.1:"
                                   + QByteArray::number(SandboxEndpoints::closedPort()) + "/gone.cgi\r\n");
    server.setFault(pagePath(2), SandboxServer::Fault{.status = 503});
    server.setFault(EnginePath, SandboxServer::Fault{.status = 202});

    const auto result = CliProcess::run(QStringList{"submit", "--json"} + detailOptions(goodDetails()));
    ASSERT_TRUE(result.finished);
    // The run itself completes, yet the exit code is 1 because not every page accepted.
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 4);

    const qint64 runId = lines.last().value("run").toInteger();
    ASSERT_GT(runId, 0);
    const auto targets = openHistory().targets(runId, {});
    ASSERT_TRUE(targets.ok()) << targets.error().toStdString();
    ASSERT_EQ(targets.value().size(), 3);
    // In the order of the entries in lot.vl, which is also the order of the output lines and of
    // the history's targets.
    const char *const outcomes[] = {"accepted", "refused", "failed"};
    for (qsizetype i = 0; i < 3; ++i) {
        const QJsonObject &line = lines[i];
        const TargetRecord &target = targets.value()[i];
        SCOPED_TRACE(target.address.toStdString());
        // An exact count, so a field added to the output fails here until the test is changed with
        // it.
        EXPECT_EQ(line.keys().size(), 8);
        EXPECT_EQ(line.value("run").toInteger(), runId);
        EXPECT_EQ(line.value("position").toInteger(), target.position);
        EXPECT_EQ(line.value("address").toString(), target.address);
        EXPECT_EQ(line.value("verdict").toString(), outcomes[i]);
        EXPECT_EQ(line.value("verdict").toString(), TargetVerdicts::text(target.verdict()));
        // A missing state fails instead of matching by accident: the history's side becomes -1,
        // while toInt() gives 0 for a null or absent value.
        EXPECT_EQ(line.value("state").toInt(), target.state.value_or(-1));
        // Without a status the field must still be there, holding null: isNull() is false for a
        // key that is absent.
        if (target.httpStatus)
            EXPECT_EQ(line.value("http_status").toInt(), *target.httpStatus);
        else
            EXPECT_TRUE(line.value("http_status").isNull());
        if (target.error.isEmpty())
            EXPECT_TRUE(line.value("error").isNull());
        else
            EXPECT_EQ(line.value("error").toString(), target.error);
        // Even the page that could not be reached has a time; the check also guards the
        // dereference below.
        ASSERT_TRUE(target.totalMs);
        EXPECT_DOUBLE_EQ(line.value("total_ms").toDouble(), *target.totalMs);
    }
    EXPECT_EQ(lines[1].value("http_status").toInt(), 503);
    // A page's fields have the names and values the history gives them.
    const QList<QJsonObject> recorded = jsonLines(
        CliProcess::run({"history", QString::number(runId), "--format", "json"}).out);
    // The history prints the pages alone, without the closing line for the run that submit adds,
    // hence three and not four.
    ASSERT_EQ(recorded.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        // Walks the keys of the submit line, so a history record may hold further fields without
        // failing. The run number is left out of the comparison.
        for (const QString &key : lines[i].keys()) {
            if (key != QLatin1String("run")) {
                EXPECT_EQ(lines[i].value(key), recorded[i].value(key)) << key.toStdString();
            }
        }
    }
    // The same records as CSV, with those names in the header.
    const auto csv = CliProcess::run(QStringList{"submit", "--format", "csv"} + detailOptions(goodDetails()));
    // Rows end in a carriage return and a line feed, so splitting at the line feed leaves the
    // carriage return on each row, as the header check expects.
    const QList<QByteArray> rows = csv.out.split('\n');
    ASSERT_GE(rows.size(), 4) << csv.out.toStdString();
    EXPECT_EQ(rows[0], "run,position,address,verdict,state,http_status,error,total_ms\r");
    // This is a second run with a number of its own, so the match starts at the comma after the
    // run column. The faults set above still hold, and page 2 is refused again.
    EXPECT_TRUE(rows[2].contains(",2," + pageAddress(2).toUtf8() + ",refused,")) << rows[2].toStdString();

    const QJsonObject &end = lines.last();
    const auto run = runRecord(runId);
    ASSERT_TRUE(run);
    EXPECT_EQ(end.value("outcome").toString(), "completed");
    EXPECT_EQ(RunVocabulary::text(run->outcome), "completed");
    EXPECT_EQ(RunVocabulary::text(run->start.frontEnd), "command line");
    EXPECT_EQ(end.value("pages").toInteger(), run->start.pages);
    EXPECT_EQ(end.value("accepted").toInteger(), run->accepted);
    EXPECT_EQ(end.value("refused").toInteger(), run->refused);
    EXPECT_EQ(end.value("failed").toInteger(), run->failed);
    EXPECT_EQ(end.value("search_engines_status").toInt(), 202);
    // The command waits for the service's answer, and the history has it once the command is done.
    EXPECT_EQ(run->searchEnginesStatus, 202);
    EXPECT_EQ(run->start.title, goodDetails().title);

    EXPECT_TRUE(result.err.endsWith(QStringLiteral("Submitted to 3 pages: 1 accepted, 1 refused, 1 failed (run %1); "
                                                   "see: velocast-cli history %1 --not-accepted\n")
                                        .arg(runId)
                                        .toUtf8()))
        << result.err.toStdString();
}

// Only http:// and https:// entries, in any case, are contacted; the others end in an error
// line that says why, and nothing reaches the port they name, not even a connection.
TEST_F(CliSubmitTest, EntriesThatAreNotWebAddressesAreNeverContacted)
{
    // Listens on a real port, so that even a connection that sends nothing is counted.
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    const QString silent = QStringLiteral("127.0.0.1:%1").arg(listener.port());
    // The scheme in capitals must still count as a web address, which makes this the one entry of
    // the five that is accepted.
    const QString accepted = pageAddress(1).replace(QStringLiteral("http://"), QStringLiteral("HTTP://"));
    // Four ways to name the listener without a web address: another scheme with the host after an
    // @, no scheme, slashes alone, and ftp. The accepted entry comes last, so the rejected ones
    // must not stop the run.
    const QStringList entries{QStringLiteral("mailto:x@") + silent, silent + QStringLiteral("/x"),
                              QStringLiteral("//") + silent + QStringLiteral("/"),
                              QStringLiteral("ftp://") + silent + QStringLiteral("/"), accepted};
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                               entries.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");

    const auto result = CliProcess::run(QStringList{"submit", "--json"} + detailOptions(goodDetails()));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_EQ(listener.takeConnections(), 0);
    EXPECT_EQ(ffaPaths(), std::vector<std::string>{pagePath(1)});
    // Covers the service's request as well as the page's: none may carry credentials.
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.path;

    const QList<QJsonObject> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), entries.size() + 1);
    const auto targets = openHistory().targets(lines.last().value("run").toInteger(), {});
    ASSERT_TRUE(targets.ok()) << targets.error().toStdString();
    ASSERT_EQ(targets.value().size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TargetRecord &target = targets.value()[i];
        SCOPED_TRACE(target.address.toStdString());
        // The history keeps the entry exactly as written, capitals in the scheme included.
        EXPECT_EQ(target.address, entries[i]);
        const bool web = entries[i] == accepted;
        EXPECT_EQ(lines[i].value("verdict").toString(), web ? "accepted" : "failed");
        EXPECT_EQ(target.state, web ? 12 : 11);
        EXPECT_EQ(target.error.contains("not a web address"), !web) << target.error.toStdString();
    }
    // The last line says where the pages that did not accept are listed.
    EXPECT_TRUE(result.err.endsWith(QStringLiteral("Submitted to 5 pages: 1 accepted, 0 refused, 4 failed (run %1); "
                                                   "see: velocast-cli history %1 --not-accepted\n")
                                        .arg(lines.last().value("run").toInteger())
                                        .toUtf8()))
        << result.err.toStdString();
}

TEST_F(CliSubmitTest, AnotherDatabaseGivesTheTargets)
{
    // The usual database lists page 1 only, so a command that ignored --database would be caught
    // by a request for that page.
    writeDatabase({1});
    const QString other = TestEnvironment::home() + "/other.vl";
    TestEnvironment::writeFile(other, pageAddress(4).toUtf8() + "\r\n" + pageAddress(5).toUtf8() + "\r\n");
    const auto result = CliProcess::run(QStringList{"submit", "--database", other} + detailOptions(goodDetails()));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The extra parentheses keep the macro from taking the comma inside the braces as a separator
    // between its arguments.
    EXPECT_EQ(ffaPaths(), (std::vector<std::string>{pagePath(4), pagePath(5)}));
}

// The history being unusable never stops a submission; the last line then names no run.
TEST_F(CliSubmitTest, UnavailableHistoryIsSaidOnceAndTheRunGoesOn)
{
    writeDatabase({1, 2});
    // A folder where the database file should be: SQLite cannot open it.
    QDir().mkpath(TestEnvironment::locations().historyFile);
    const auto result = CliProcess::run(QStringList{"submit", "--json"} + detailOptions(goodDetails()));
    ASSERT_TRUE(result.finished);
    // Losing the history does not change the exit code, which still follows the pages, and both
    // accepted.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(ffaRequests().size(), 2u);
    // Exactly one notice, although two pages and the run itself all go unrecorded.
    EXPECT_EQ(result.err.count("run history is unavailable"), 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.endsWith("Submitted to 2 pages: 2 accepted, 0 refused, 0 failed\n"))
        << result.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 3);
    // The field stays in each line, the closing one included, and holds null rather than
    // disappearing.
    for (const QJsonObject &line : lines)
        EXPECT_TRUE(line.value("run").isNull());
}

// With "Also notify IndexNow on Submit!" ticked, the command waits for the IndexNow answer,
// which comes after the run's own requests, says it before the run's line and keeps it in the
// history; unticked, nothing changes.
TEST_F(CliSubmitTest, WaitsForTheIndexNowAnswerWhenTheSettingsAskForIt)
{
    const std::string key = "0123456789abcdef0123456789abcdef";
    ASSERT_TRUE(server.serveIndexNowKey(key));
    // A slow answer: the command must still be there to hear it.
    server.setFault("/indexnow", SandboxServer::Fault{.delay = 300ms});
    writeDatabase({1, 2});
    SiteDetails details = goodDetails();
    // Puts the site on the sandbox, the same server that holds the key file.
    details.url = SandboxEndpoints::url(server, "/site/");
    // The unticked pass comes first, so the single announcement found in the second pass also
    // proves that the first one left none.
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        // Rewritten for each pass before the command starts; the onsubmit value is the one thing
        // that changes.
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/settings.ini",
                                   "[inet]\ntimeout=10\n[indexnow]\nkey=" + QByteArray::fromStdString(key)
                                       + "\nendpoint=" + QByteArray::fromStdString(server.baseUrl())
                                       + "/indexnow\nonsubmit=" + (ticked ? "1" : "0") + "\n");
        // The server keeps the requests of both passes. The first pass makes three, so the second
        // one's begin at index 3.
        const std::size_t before = server.requestCount();
        const auto result = CliProcess::run(QStringList{"submit"} + detailOptions(details));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());

        std::vector<std::string> paths;
        const auto requests = server.requests();
        for (std::size_t i = before; i < requests.size(); ++i)
            paths.push_back(requests[i].path);
        std::vector<std::string> expected{pagePath(1), pagePath(2), EnginePath};
        // Ticked, five requests are expected: two pages, the service, the notification, and then
        // the fetch of the key file.
        if (ticked)
            expected.insert(expected.end(), {"/indexnow", "/" + key + ".txt"});
        EXPECT_EQ(paths, expected);

        // Trimming drops the final line end, which would otherwise add an empty last entry to the
        // list.
        const QList<QByteArray> lines = result.err.trimmed().split('\n');
        ASSERT_EQ(lines.size(), ticked ? 2 : 1) << result.err.toStdString();
        EXPECT_TRUE(lines.last().startsWith("Submitted to 2 pages: 2 accepted")) << result.err.toStdString();
        // The history lists the newest run first, so in the second pass this is the run just made
        // and not the unticked one.
        const std::optional<RunRecord> run = runRecord(openHistory().runs().value().first().id);
        ASSERT_TRUE(run);
        if (!ticked) {
            // No value at all, as opposed to a status that reports a failure.
            EXPECT_FALSE(run->indexNowStatus);
            continue;
        }
        EXPECT_EQ(lines.first(), "IndexNow: " + IndexNowResponse::text(202).toUtf8());
        EXPECT_EQ(run->indexNowStatus, 202);
        EXPECT_TRUE(run->indexNowError.isEmpty());
        // The notification is also an announcement in the IndexNow ledger, after that run.
        const PlainSql sql(TestEnvironment::locations().historyFile);
        const QList<QVariantMap> announcements = sql.rows(
            QStringLiteral("SELECT source, run_id, outcome, addresses FROM indexnow_announcements"));
        ASSERT_EQ(announcements.size(), 1);
        EXPECT_EQ(announcements[0].value("source").toString(), "after run");
        EXPECT_EQ(announcements[0].value("run_id").toLongLong(), run->id);
        EXPECT_EQ(announcements[0].value("outcome").toString(), "completed");
        // Joins the columns so that one comparison covers all three. In SQLite a null in any of
        // them makes the whole result null, so a missing status fails too.
        EXPECT_EQ(sql.value(QStringLiteral("SELECT address || ' ' || state || ' ' || http_status "
                                           "FROM indexnow_addresses"))
                      .toString(),
                  details.url + " accepted 202");
    }
}

} // namespace
