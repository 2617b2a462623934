/*
 * Checks the runs that continue an earlier one: submit with --not-accepted-from or --resume. Each
 * test first makes a run with refused, failed or untried pages, by server faults or by SIGINT at a
 * known page, then starts a second command and compares what the server received and what the
 * history recorded. The server's request list keeps growing through a test, so the tests note its
 * length before a command and look only at what came after. Two tests also put triggers into the
 * history database to make it refuse rows.
 */
#include "CliFixture.h"
#include "core/run/RequestBodies.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <csignal>
#include <functional>

using namespace std::chrono_literals;

namespace {

class CliRerunTest : public CliFixture
{
protected:
    // The requests after the first ones counted, where the argument is usually the size noted
    // before a command. It must not be larger than the present size, or the range would begin past
    // its end.
    std::vector<SandboxServer::Request> ffaRequestsFrom(std::size_t first) const
    {
        const auto all = ffaRequests();
        return {all.begin() + qsizetype(first), all.end()};
    }

    static std::vector<std::string> pathsOf(const std::vector<SandboxServer::Request> &requests)
    {
        std::vector<std::string> paths;
        for (const auto &request : requests)
            paths.push_back(request.path);
        return paths;
    }
};

// The pages that refused or failed, in their order, with the details the first run sent.
TEST_F(CliRerunTest, NotAcceptedFromPostsOnlyToThePagesThatDidNotAccept)
{
    writeDatabase({1, 2, 3, 4});
    // Pages 1 and 3 accept, so the second run must post to 2 and 4, in that order.
    server.setFault(pagePath(2), SandboxServer::Fault{.status = 500});
    server.setFault(pagePath(4), SandboxServer::Fault{.status = 403});
    const auto first = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_EQ(first.exitCode, 1) << first.err.toStdString();
    // With the faults still set, the second run would meet the same errors and could not exit with
    // 0.
    server.clearFaults();
    const std::size_t before = ffaRequests().size();

    const auto again = CliProcess::run({"submit", "--not-accepted-from", "1"});
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    const auto posts = ffaRequestsFrom(before);
    EXPECT_EQ(pathsOf(posts), (std::vector<std::string>{pagePath(2), pagePath(4)}));
    const SiteDetails details = goodDetails();
    // The second command was given no details, so the bodies can match only if they were taken
    // from the record of run 1.
    for (const auto &post : posts)
        EXPECT_EQ(post.body, BuildFfaBody(details.title, details.url, details.category, details.email).toStdString());

    // The repeat is a run of its own with the next id, tied to the first by parentRun; its page
    // count is the 2 pages chosen, not the 4 in the database.
    const auto run = runRecord(2);
    ASSERT_TRUE(run);
    EXPECT_EQ(RunVocabulary::text(run->start.kind), "not accepted");
    EXPECT_EQ(run->start.parentRun, 1);
    EXPECT_EQ(run->start.pages, 2);
    EXPECT_EQ(RunVocabulary::text(run->start.frontEnd), "command line");
}

// Options replace the recorded details field by field; the rest stay as the run sent them.
TEST_F(CliRerunTest, OptionsReplaceTheRecordedDetails)
{
    writeDatabase({1, 2});
    server.setFault(pagePath(1), SandboxServer::Fault{.status = 500});
    ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails())).exitCode, 1);
    server.clearFaults();
    const std::size_t before = ffaRequests().size();

    const auto again = CliProcess::run({"submit", "--not-accepted-from", "1", "--title", "A new title"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // Only the title differs from what run 1 sent, so a matching body shows that the other three
    // fields came from the record.
    SiteDetails expected = goodDetails();
    expected.title = QStringLiteral("A new title");
    const auto posts = ffaRequestsFrom(before);
    ASSERT_EQ(pathsOf(posts), std::vector<std::string>{pagePath(1)});
    EXPECT_EQ(posts[0].body,
              BuildFfaBody(expected.title, expected.url, expected.category, expected.email).toStdString());
    EXPECT_EQ(runRecord(2)->start.title, expected.title);
}

// A run stopped after two of four pages goes on with the third and the fourth.
TEST_F(CliRerunTest, ResumePostsToThePagesTheStoppedRunNeverTried)
{
    writeDatabase({1, 2, 3, 4});
    // The delay holds the run at page 2, which leaves time for the signal to arrive before page 3
    // is posted to.
    server.setFault(pagePath(2), SandboxServer::Fault{.delay = 1500ms});
    CliProcess process;
    process.start(QStringList{"submit"} + detailOptions(goodDetails()));
    // Two requests on the server mean that page 1 is done and page 2 is waiting for its answer.
    // Signalling on a fixed timer instead could stop the run at another page.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return ffaRequests().size() == 2; }, 30s));
    process.sendSignal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, as shells report it.
    ASSERT_EQ(process.waitForEnd().exitCode, 130);
    server.clearFaults();
    const std::size_t before = ffaRequests().size();
    ASSERT_EQ(before, 2u);

    const auto resumed = CliProcess::run({"submit", "--resume", "1", "--json"});
    ASSERT_TRUE(resumed.finished);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_EQ(pathsOf(ffaRequestsFrom(before)), (std::vector<std::string>{pagePath(3), pagePath(4)}));
    // One request over both runs together: the stopped run sent none, and the resumed one sends it
    // when its pages are done.
    EXPECT_EQ(serviceRequests().size(), 1u);
    const QList<QJsonObject> lines = jsonLines(resumed.out);
    // Two lines for the pages and one closing line for the run.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].value("address").toString(), pageAddress(3));
    // Positions count afresh in the new run: page 3 was third in the database and is first here.
    EXPECT_EQ(lines[0].value("position").toInt(), 1);

    const auto run = runRecord(2);
    ASSERT_TRUE(run);
    EXPECT_EQ(RunVocabulary::text(run->start.kind), "resume");
    EXPECT_EQ(run->start.parentRun, 1);
}

TEST_F(CliRerunTest, UnknownRunIsRefusedBeforeAnythingIsSent)
{
    writeDatabase({1});
    for (const char *option : {"--not-accepted-from", "--resume"}) {
        const auto result = CliProcess::run({"submit", option, "42"});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2) << option;
        EXPECT_TRUE(result.err.contains("velocast-cli submit: there is no run 42")) << result.err.toStdString();
    }
    // This counts every request the server got, not only the posts to pages.
    EXPECT_EQ(server.requestCount(), 0u);
}

// A run over a list of one's own resumes over that list even after the file has changed: the
// list was kept as a version when the run read it.
TEST_F(CliRerunTest, ARunOverADatabaseFileResumesAfterTheFileChanged)
{
    const QString own = TestEnvironment::home() + QStringLiteral("/own.vl");
    QByteArray text;
    for (int page : {1, 2, 3, 4})
        text += pageAddress(page).toUtf8() + "\r\n";
    TestEnvironment::writeFile(own, text);
    server.setFault(pagePath(2), SandboxServer::Fault{.delay = 1500ms});
    CliProcess process;
    process.start(QStringList{"submit", "--database", own} + detailOptions(goodDetails()));
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return ffaRequests().size() == 2; }, 30s));
    process.sendSignal(SIGINT);
    ASSERT_EQ(process.waitForEnd().exitCode, 130);
    server.clearFaults();
    // The file now names only page 9, so a resume that read it again could not arrive at pages 3
    // and 4.
    TestEnvironment::writeFile(own, pageAddress(9).toUtf8() + "\r\n");

    const auto resumed = CliProcess::run({"submit", "--resume", "1"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_EQ(pathsOf(ffaRequestsFrom(2)), (std::vector<std::string>{pagePath(3), pagePath(4)}));
}

// Resuming or resubmitting the same run a second time would post to the same pages again: it
// is refused with the reason, before anything is sent, unless --again says so.
TEST_F(CliRerunTest, ASecondResumeOrResubmitOfTheSameRunNeedsAgain)
{
    // One way of repeating a run: the option, the refusal expected with %1 for the first run and
    // %2 for the one that repeated it, the steps that produce the first run, and the paths each
    // repeat posts to.
    struct Case {
        const char *option;
        const char *refusal;
        std::function<void()> firstRun;
        std::vector<std::string> repeated;
    };
    const Case cases[] = {
        {"--resume",
         "velocast-cli submit: run %1 was resumed already (run %2)",
         [this] {
             server.setFault(pagePath(2), SandboxServer::Fault{.delay = 1500ms});
             // Counted from the present size, since the request list is not emptied between the
             // cases.
             const std::size_t before = ffaRequests().size();
             CliProcess process;
             process.start(QStringList{"submit"} + detailOptions(goodDetails()));
             ASSERT_TRUE(TestEnvironment::waitUntil([&] { return ffaRequests().size() == before + 2; }, 30s));
             process.sendSignal(SIGINT);
             ASSERT_EQ(process.waitForEnd().exitCode, 130);
         },
         {pagePath(3), pagePath(4)}},
        {"--not-accepted-from",
         "velocast-cli submit: run %1 was resubmitted already (run %2)",
         [this] {
             server.setFault(pagePath(3), SandboxServer::Fault{.status = 500});
             ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails())).exitCode, 1);
         },
         {pagePath(3)}},
    };
    for (const Case &repeat : cases) {
        SCOPED_TRACE(repeat.option);
        writeDatabase({1, 2, 3, 4});
        const std::size_t beforeFirst = ffaRequests().size();
        repeat.firstRun();
        // A failed ASSERT inside firstRun returns only from the lambda, so the loop has to check
        // for it before going on with a run that may not exist.
        ASSERT_FALSE(HasFatalFailure());
        // The newest run comes first. Its id is read and not assumed, because the second case
        // finds the runs of the first already in the history.
        const qint64 first = openHistory().runs().value().front().id;
        const QString firstText = QString::number(first);
        const std::size_t afterFirst = ffaRequests().size();
        ASSERT_GT(afterFirst, beforeFirst);
        // The exit code is left unchecked because the faults are still set: resubmitting page 3
        // meets its 500 again.
        ASSERT_TRUE(CliProcess::run({"submit", repeat.option, firstText}).finished);
        const std::size_t afterSecond = ffaRequests().size();
        EXPECT_EQ(pathsOf(ffaRequestsFrom(afterFirst)), repeat.repeated);

        const auto refused = CliProcess::run({"submit", repeat.option, firstText});
        EXPECT_EQ(refused.exitCode, 2);
        // The first repeat took the id after the original, so for run 1 the text names run 1 and
        // run 2.
        const QString refusal = QString::fromLatin1(repeat.refusal).arg(first).arg(first + 1);
        EXPECT_TRUE(refused.err.contains(refusal.toUtf8())) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("--again")) << refused.err.toStdString();
        EXPECT_EQ(ffaRequests().size(), afterSecond);

        const auto again = CliProcess::run({"submit", repeat.option, firstText, "--again"});
        EXPECT_TRUE(again.finished);
        // With --again the pages are chosen from the first run once more, so the same paths are
        // posted to as in the first repeat.
        EXPECT_EQ(pathsOf(ffaRequestsFrom(afterSecond)), repeat.repeated) << again.err.toStdString();
        // A fault left over would change the first run of the next case, which expects only its
        // own.
        server.clearFaults();
    }
}

// Rows the history refuses are kept and tried again at each flush: once the trouble is gone,
// the run has every row, and nothing was said of rows lost.
TEST_F(CliRerunTest, RowsTheHistoryRefusedForAWhileAreWrittenLater)
{
    writeDatabase({1, 2, 3, 4});
    {
        auto history = HistoryDatabase::open(TestEnvironment::locations().historyFile);
        ASSERT_TRUE(history.ok());
        QSqlQuery sql(history.value()->connection());
        // The trigger refuses each row for targets while gate holds a row. Emptying the table
        // later lifts the refusal from outside, while the child is still running.
        ASSERT_TRUE(sql.exec("CREATE TABLE gate (closed INTEGER)"));
        ASSERT_TRUE(sql.exec("INSERT INTO gate VALUES (1)"));
        ASSERT_TRUE(sql.exec("CREATE TRIGGER refuse_rows BEFORE INSERT ON targets WHEN EXISTS (SELECT 1 FROM gate) "
                             "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END"));
    }
    // Page 3 is held for three seconds so that the run is still going when its complaint is seen
    // and the gate is opened.
    server.setFault(pagePath(3), SandboxServer::Fault{.delay = 3000ms});
    CliProcess process;
    process.start(QStringList{"submit"} + detailOptions(goodDetails()));
    // Waiting for the message proves that rows were refused at least once; opening the gate
    // earlier could let the test pass without any refusal.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return process.errorSoFar().contains("cannot take the pages of this run now"); }, 30s));
    {
        auto history = HistoryDatabase::open(TestEnvironment::locations().historyFile);
        ASSERT_TRUE(history.ok());
        QSqlQuery sql(history.value()->connection());
        ASSERT_TRUE(sql.exec("DELETE FROM gate"));
    }
    const auto result = process.waitForEnd();
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("the disk said no")) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains("could not record")) << result.err.toStdString();
    const auto run = runRecord(1);
    ASSERT_TRUE(run);
    EXPECT_EQ(RunVocabulary::text(run->outcome), "completed");
    EXPECT_EQ(run->accepted, 4);
    // The last position is 4 and no row is missing, so the rows refused at first were written too,
    // not only those that came after the gate was opened.
    EXPECT_EQ(openHistory().lastPositionTried(1).value(), 4);
    EXPECT_EQ(openHistory().unrecordedTargets(1).value(), 0);
}

// Rows the history never took: the run says how many, and Resume refuses it with the reason
// instead of posting again to pages that were tried.
TEST_F(CliRerunTest, ARunWhoseRowsTheHistoryLacksIsNotResumed)
{
    writeDatabase({1, 2, 3, 4});
    {
        auto history = HistoryDatabase::open(TestEnvironment::locations().historyFile);
        ASSERT_TRUE(history.ok());
        QSqlQuery sql(history.value()->connection());
        // No gate here: the refusal lasts for the whole test, and only a row at position 1 can be
        // stored.
        ASSERT_TRUE(sql.exec("CREATE TRIGGER refuse_rows BEFORE INSERT ON targets WHEN NEW.position >= 2 "
                             "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END"));
    }
    server.setFault(pagePath(3), SandboxServer::Fault{.delay = 1500ms});
    CliProcess process;
    process.start(QStringList{"submit"} + detailOptions(goodDetails()));
    // Pages 1 and 2 have been answered and page 3 is being waited for, so the stopped run has
    // tried pages whose rows the trigger refuses, and page 4 is left untried.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return ffaRequests().size() == 3; }, 30s));
    process.sendSignal(SIGINT);
    const auto stopped = process.waitForEnd();
    EXPECT_EQ(stopped.exitCode, 130);
    EXPECT_TRUE(stopped.err.contains("could not record")) << stopped.err.toStdString();
    const auto run = runRecord(1);
    ASSERT_TRUE(run);
    EXPECT_EQ(RunVocabulary::text(run->outcome), "stopped");
    EXPECT_GT(openHistory().unrecordedTargets(1).value(), 0);

    // Page 4 alone would be a reason to resume, but without the rows the history cannot tell which
    // pages were tried. The unchanged count shows that the refusal comes before any post.
    const std::size_t before = ffaRequests().size();
    const auto resumed = CliProcess::run({"submit", "--resume", "1"});
    EXPECT_EQ(resumed.exitCode, 2);
    EXPECT_TRUE(resumed.err.contains("velocast-cli submit: run 1 cannot be resumed: the history could not record"))
        << resumed.err.toStdString();
    EXPECT_EQ(ffaRequests().size(), before);
}

} // namespace
