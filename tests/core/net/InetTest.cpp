/*
 * Drives Inet with real transfers to a sandbox server, and to ports that stay silent or closed,
 * and checks the states, final outcome and bytes it reports. Execute sends a request and returns
 * at once, so a test waits until its log has seen the end; OpenURL waits itself and returns the
 * body, or nothing on failure. A log is connected before the request starts, since signals are not
 * repeated. Faults such as delays, hangs and resets are set on the server first and decide how a
 * transfer ends. Each test has a server of its own, so request counts begin at zero.
 */
#include "core/net/Inet.h"
#include "sandbox/SandboxServer.h"
#include "support/InetStateLog.h"
#include "support/SandboxEndpoints.h"
#include "support/SilentListener.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>
#include <sys/resource.h>

using namespace std::chrono_literals;
using SandboxEndpoints::url;

namespace {

const QString FormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
// What a request reports from start to success. 12 is the completed state; on failure 11, the
// error state, comes last instead, so it does not occur here.
const QList<int> CompletedRun{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};

class InetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    SandboxServer server;
};

// adjacent_find looks for a neighbouring pair whose left value is greater or equal; finding none
// means rising. 1, 2, 5, 11 passes, 1, 2, 2 fails, and a list of fewer than two passes.
bool strictlyRising(const QList<int> &states)
{
    return std::adjacent_find(states.begin(), states.end(), std::greater_equal<int>()) == states.end();
}

// Both signals of a component in the order they arrived; finished shows as 0 in the sequence.
class OutcomeLog
{
public:
    // The states expected in these tests run from 1 to 12, so 0 cannot be mistaken for one.
    static constexpr int Finished = 0;

    explicit OutcomeLog(Inet &inet)
    {
        // Both slots hold this object's address, so the connections must end before the object
        // does.
        m_connections[0] = QObject::connect(&inet, &Inet::StateChanged, [this](int state) { sequence.append(state); });
        m_connections[1] = QObject::connect(&inet, &Inet::finished, [this](const TransferOutcome &outcome) {
            sequence.append(Finished);
            outcomes.append(outcome);
        });
    }
    // The log may go before its Inet; a signal arriving later would otherwise write into destroyed
    // lists.
    ~OutcomeLog()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    OutcomeLog(const OutcomeLog &) = delete;
    OutcomeLog &operator=(const OutcomeLog &) = delete;

    QList<int> sequence;
    QList<TransferOutcome> outcomes;

private:
    // Functor slots have no receiver to name in a disconnect, so the handles are kept.
    QMetaObject::Connection m_connections[2];
};

} // namespace

TEST_F(InetTest, ExecutePostsTheExactBodyWithTheGivenHeaderAndReportsEveryState)
{
    Inet inet;
    InetStateLog log(inet);
    // The accent, blanks and single ampersands are there to show that Execute escapes nothing: the
    // server must get the UTF-8 bytes of this text.
    const QString body = QStringLiteral("title=Caf\u00e9 & Co = 1 &&url=http://example.test/?a=b c"
                                        "&&section=Personal&&email=me@example.test");

    inet.Execute(url(server, "/ffa/1/links.cgi"), QStringLiteral("POST"), body, FormHeader);
    EXPECT_TRUE(log.states.isEmpty()) << "Execute must return before the transfer reports anything";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));

    EXPECT_EQ(log.states, CompletedRun);
    EXPECT_EQ(inet.ResponseCode(), 200);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/ffa/1/links.cgi");
    EXPECT_EQ(requests[0].body, body.toUtf8().toStdString());
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // libcurl can add Expect: 100-continue to a post and wait for the server's leave before
    // sending the body.
    EXPECT_FALSE(requests[0].hasHeader("Expect"));
    EXPECT_EQ(requests[0].header("User-Agent"), "Velocast/3.5.6");
}

TEST_F(InetTest, AddressesThatAreNotWebAddressesEndInErrorWithoutAnyTraffic)
{
    QTemporaryDir folder;
    const QString secret = folder.filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not for the network");
    file.close();
    // A post to a file address could create this file, so its absence at the end shows that no
    // file transfer ran.
    const QString untouched = folder.filePath(QStringLiteral("untouched.txt"));
    // Every refused address names this port: nothing may even connect to it.
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    const QString silent = QStringLiteral("127.0.0.1:%1").arg(listener.port());
    const QString notWeb = QStringLiteral("The address is not a web address (http:// or https://)");
    const struct {
        QString address;
        int code;
        // Left empty where only the presence of a text is checked, not its wording.
        QString info;
    } cases[] = {
        {QString(), CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        // curl would read "mailto" and "x" as a user name and password for the host.
        {QStringLiteral("mailto:x@") + silent, CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        // curl would guess http for an address without a scheme.
        {silent + QStringLiteral("/x"), CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        {QStringLiteral("//") + silent + QStringLiteral("/"), CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        {QStringLiteral(" http://") + silent + QStringLiteral("/"), CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        {QStringLiteral("ftp://") + silent + QStringLiteral("/"), CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        {QStringLiteral("gopher://") + silent + QStringLiteral("/"), CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        {QStringLiteral("file://") + untouched, CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        {QStringLiteral("file://") + secret, CURLE_UNSUPPORTED_PROTOCOL, notWeb},
        // Cut at the NUL, it would be an address of the listener.
        {QStringLiteral("http://") + silent + QStringLiteral("/a") + QChar(u'\0') + QStringLiteral("/x"),
         CURLE_URL_MALFORMAT, QStringLiteral("The address holds a NUL character")},
        {QStringLiteral("http://[::1"), CURLE_URL_MALFORMAT, QString()},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.address.toStdString());
        Inet inet;
        InetStateLog log(inet);
        inet.Execute(entry.address, QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
        EXPECT_TRUE(log.states.isEmpty());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));
        // No state before the error: not even a name lookup began.
        EXPECT_EQ(log.states, QList<int>{icError});
        EXPECT_EQ(log.finals[0].code, entry.code);
        if (entry.info.isEmpty())
            EXPECT_FALSE(log.finals[0].info.isEmpty());
        else
            EXPECT_EQ(log.finals[0].info, entry.info);

        // A second log starts empty, so it holds the states of OpenURL alone; the first goes on
        // recording both calls.
        InetStateLog readLog(inet);
        EXPECT_FALSE(inet.OpenURL(entry.address).has_value());
        EXPECT_EQ(readLog.states, QList<int>{icError});
        EXPECT_EQ(listener.takeConnections(), 0);
    }
    EXPECT_FALSE(QFile::exists(untouched));

    // The scheme in capitals is a web address all the same.
    Inet inet;
    InetStateLog log(inet);
    inet.Execute(url(server, "/ffa/1/links.cgi").replace(QStringLiteral("http://"), QStringLiteral("HTTP://")),
                 QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(log.states, CompletedRun);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(InetTest, OpenUrlReturnsTheExactBytesWhileStatesReachTheWindow)
{
    // The length is given because a plain literal would end at the NUL inside it. Two lines of 8 +
    // 2 bytes, 3 single bytes and 4 for the end make 27.
    const std::string bytes("line one\r\nline two\r\n\0\xff\xfe end", 27);
    server.setPage("/data", bytes, "application/octet-stream");
    server.setPage("/slow", "slowly", "text/plain");
    server.setFault("/slow", {.trickle = 10ms});
    server.setRedirect("/moved", "/data");
    server.setPage("/chunked", bytes, "application/octet-stream");
    server.setFault("/chunked", {.chunked = true});

    // A direct answer, one reached through a redirect and one sent in chunks must look the same to
    // the caller, states included: the redirect adds no second run.
    for (const std::string path : {"/data", "/moved", "/chunked"}) {
        SCOPED_TRACE(path);
        Inet inet;
        InetStateLog log(inet);
        const std::optional<QByteArray> body = inet.OpenURL(url(server, path));
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->toStdString(), bytes);
        EXPECT_EQ(log.states, CompletedRun);
    }
    Inet inet;
    // Comparing with the optional covers failure too, as an empty one equals no value.
    EXPECT_EQ(inet.OpenURL(url(server, "/slow")), QByteArray("slowly"));
}

TEST_F(InetTest, OpenUrlFailuresEndInErrorWithCodeAndText)
{
    server.setFault("/hang", {.hang = true});
    server.setFault("/cut", {.closeMidResponse = true});
    server.setPage("/cut", std::string(4096, 'x'));
    server.setRedirect("/loop", "/loop");
    // OpenURL follows redirects, so the ban on other schemes must hold for their targets as well.
    server.setRedirect("/local", "file:///etc/hostname");
    // One byte above the 64 MiB limit. Sent chunked, the size is not announced, so there the limit
    // can only be noticed while receiving.
    server.setPage("/huge", std::string(64 * 1024 * 1024 + 1, 'x'));
    server.setPage("/huge-chunked", std::string(64 * 1024 * 1024 + 1, 'x'));
    server.setFault("/huge-chunked", {.chunked = true});
    const std::string refused = "http://127.0.0.1:" + std::to_string(SandboxEndpoints::closedPort()) + "/";
    const struct {
        QString address;
        int timeout;
        // Holds either the HTTP status, as for the 404, or the libcurl code of a transfer that
        // failed.
        int code;
        QString info;
    } cases[] = {
        {url(server, "/missing"), 5, 404, QStringLiteral("Not Found")},
        {QString::fromStdString(refused), 5, CURLE_COULDNT_CONNECT, {}},
        {url(server, "/hang"), 1, CURLE_OPERATION_TIMEDOUT, {}},
        {url(server, "/cut"), 5, CURLE_PARTIAL_FILE, {}},
        {url(server, "/loop"), 5, CURLE_TOO_MANY_REDIRECTS, {}},
        {url(server, "/local"), 5, CURLE_UNSUPPORTED_PROTOCOL, {}},
        // Generous time-outs: 64 MiB through an instrumented build on a busy machine is slow.
        {url(server, "/huge"), 120, CURLE_FILESIZE_EXCEEDED, {}},
        {url(server, "/huge-chunked"), 120, CURLE_FILESIZE_EXCEEDED, {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.address.toStdString());
        Inet inet;
        inet.setRequestTimeout(entry.timeout);
        InetStateLog log(inet);
        EXPECT_FALSE(inet.OpenURL(entry.address).has_value());
        ASSERT_EQ(log.finals.size(), 1);
        EXPECT_EQ(log.states.last(), icError);
        // How far a transfer gets differs per case, so only the order is checked: no state twice
        // and none going back.
        EXPECT_TRUE(strictlyRising(log.states)) << log.states.size();
        EXPECT_EQ(log.finals[0].code, entry.code);
        EXPECT_FALSE(log.finals[0].info.isEmpty());
        if (!entry.info.isEmpty()) {
            EXPECT_EQ(log.finals[0].info, entry.info);
        }
    }
}

TEST_F(InetTest, AResetASlowTrickleAndAGigabyteEndInErrorWithoutHoldingTheBody)
{
    const std::size_t gigabyte = std::size_t(1) << 30;
    server.setPage("/reset", std::string(4096, 'x'));
    server.setFault("/reset", {.resetMidResponse = true});
    server.setPage("/trickle", std::string(100, 'x'));
    // Data keeps arriving, but the time-out of 1 second counts the whole transfer, so a trickle
    // does not extend it.
    server.setFault("/trickle", {.trickle = 1000ms});
    server.setFault("/gigabyte", {.generatedBytes = gigabyte});
    server.setFault("/gigabyte-chunked", {.chunked = true, .generatedBytes = gigabyte});
    const QString tooLarge = QStringLiteral("The response is larger than 64 MiB");
    const struct {
        const char *path;
        int timeout;
        int code;
        QString info;
    } cases[] = {
        {"/reset", 30, CURLE_RECV_ERROR, QStringLiteral("Connection reset by peer")},
        {"/trickle", 1, CURLE_OPERATION_TIMEDOUT, QStringLiteral("timed out")},
        {"/gigabyte", 30, CURLE_FILESIZE_EXCEEDED, tooLarge},
        {"/gigabyte-chunked", 30, CURLE_FILESIZE_EXCEEDED, tooLarge},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.path);
        Inet inet;
        inet.setRequestTimeout(entry.timeout);
        InetStateLog log(inet);
        EXPECT_FALSE(inet.OpenURL(url(server, entry.path)).has_value());
        ASSERT_EQ(log.finals.size(), 1);
        EXPECT_EQ(log.states.last(), icError);
        // A body too large may be refused before the receiving state is reported; the reset and
        // the trickle must have got that far.
        EXPECT_TRUE(log.states.contains(icReceivingResponse) || entry.code == CURLE_FILESIZE_EXCEEDED);
        EXPECT_EQ(log.finals[0].code, entry.code);
        EXPECT_TRUE(log.finals[0].info.contains(entry.info)) << log.finals[0].info.toStdString();
    }
    // Refused at 64 MiB: a gigabyte kept in memory would show in the peak, which stays near
    // 450 MiB here with the sanitizers' own share.
    rusage usage{};
    // The peak is that of the whole process and never falls, so earlier tests count as well. Linux
    // gives it in KiB: 768 * 1024 is 768 MiB, below the gigabyte being served.
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 768L * 1024) << "peak resident KiB";

    // A post is not kept, so only the time-out bounds a slow answer; a reset ends it too.
    for (const char *path : {"/reset", "/trickle"}) {
        SCOPED_TRACE(path);
        Inet inet;
        inet.setRequestTimeout(1);
        InetStateLog log(inet);
        inet.Execute(url(server, path), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(log.finals[0].state, icError);
        // The path is compared as a std::string, since == on two char pointers would compare their
        // places in memory.
        EXPECT_EQ(log.finals[0].code, path == std::string("/reset") ? CURLE_RECV_ERROR : CURLE_OPERATION_TIMEDOUT);
    }
}

TEST_F(InetTest, ExecuteCountsAnyHttpAnswerAsCompletedAndFollowsNoRedirect)
{
    server.setFault("/broken", {.status = 500});
    server.setRedirect("/moved", "/ffa/1/links.cgi");
    // An answer is the end of a post, whatever its status: a 500 completes, and a 302 is reported
    // as it is. OpenURL by contrast fails on a 404 and follows redirects.
    for (const auto &[path, status] : {std::pair{"/broken", 500}, std::pair{"/moved", 302}}) {
        SCOPED_TRACE(path);
        Inet inet;
        InetStateLog log(inet);
        inet.Execute(url(server, path), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(log.states, CompletedRun);
        EXPECT_EQ(log.finals[0].code, status);
    }
    // Following the redirect would have made a third request.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(InetTest, ATimeOutOfZeroOrBelowSetsNoLimit)
{
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    // Taken literally, either value would have expired long before the 300 ms answer.
    for (const int timeout : {0, -1}) {
        SCOPED_TRACE(timeout);
        Inet inet;
        inet.setRequestTimeout(timeout);
        InetStateLog log(inet);
        inet.Execute(url(server, "/ffa/1/links.cgi"), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(log.finals[0].state, icResponseCompleted);
    }
}

TEST_F(InetTest, ASecondExecuteWhileOneIsInFlightLosesNeither)
{
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    Inet inet;
    InetStateLog log(inet);
    inet.Execute(url(server, "/ffa/1/links.cgi"), QStringLiteral("POST"), QStringLiteral("first"), FormHeader);
    inet.Execute(url(server, "/ffa/2/links.cgi"), QStringLiteral("POST"), QStringLiteral("second"), FormHeader);
    // Waits for two final states; the first alone would say nothing about the second request.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(2); }));

    EXPECT_EQ(log.finals.size(), 2);
    for (const auto &final : log.finals)
        EXPECT_EQ(final.state, icResponseCompleted);
    std::vector<std::string> bodies;
    for (const auto &request : server.requests())
        bodies.push_back(request.body);
    // Which of the two arrives first is not fixed, so the bodies are sorted before they are
    // compared.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second"}));
}

TEST_F(InetTest, ASlotMayStartTheNextRequestAtTheFinalState)
{
    // Each answer is held back a little so that overlapping requests would show in the times
    // compared below.
    server.setFault("", {.delay = 20ms});
    Inet inet;
    InetStateLog log(inet);
    int sent = 1;
    // Execute is called here from within the signal of the request that just ended. sent goes 1,
    // 2, 3 and then stops the chain, so three requests run in all.
    log.onState = [&](int state) {
        if (state == icResponseCompleted && sent < 3) {
            ++sent;
            inet.Execute(url(server, "/ffa/" + std::to_string(sent) + "/links.cgi"), QStringLiteral("POST"),
                         QStringLiteral("n=%1").arg(sent), FormHeader);
        }
    };
    inet.Execute(url(server, "/ffa/1/links.cgi"), QStringLiteral("POST"), QStringLiteral("n=1"), FormHeader);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.ended(3); }));

    // Whole runs one after another, with no state of the next request mixed in.
    EXPECT_EQ(log.states, CompletedRun + CompletedRun + CompletedRun);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].body, "n=" + std::to_string(i + 1));
        if (i > 0) {
            EXPECT_GE(requests[i].started, requests[i - 1].ended) << "two requests at once";
        }
    }
}

TEST_F(InetTest, DestroyingTheComponentDuringATransferAbortsIt)
{
    server.setFault("", {.hang = true});
    enum class When {
        FromItsOwnSlot,
        WhileTheServerHolds,
        DuringOpenUrl
    };
    for (const When when : {When::FromItsOwnSlot, When::WhileTheServerHolds, When::DuringOpenUrl}) {
        SCOPED_TRACE(int(when));
        // The server counts on over the three cases, so each compares with the number at its
        // start.
        const std::size_t before = server.requestCount();
        // Turns null when the object is deleted, which the checks below rely on; a plain pointer
        // would dangle.
        QPointer<Inet> inet = new Inet;
        InetStateLog log(*inet);
        switch (when) {
        case When::FromItsOwnSlot:
            // The slot deletes the object that is emitting, which works only if Inet touches
            // nothing of its own after the signal returns.
            log.onState = [&](int state) {
                if (state == icRequestSent)
                    delete inet;
            };
            inet->Execute(url(server, "/a"), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return inet.isNull(); }));
            break;
        case When::WhileTheServerHolds:
            inet->Execute(url(server, "/a"), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server.requestCount() > before; }));
            delete inet;
            break;
        case When::DuringOpenUrl:
            // Deferred by a zero timer, the deletion comes from the event loop that OpenURL waits
            // in and not from the signal itself.
            log.onState = [&](int state) {
                if (state == icRequestSent)
                    QTimer::singleShot(0, [&] { delete inet; });
            };
            // OpenURL has to return to its caller although its object is gone by then.
            EXPECT_FALSE(inet->OpenURL(url(server, "/a")).has_value());
            EXPECT_TRUE(inet.isNull());
            break;
        }
        // Destroying is no outcome: no final state is reported, unlike after Cancel.
        EXPECT_TRUE(log.finals.isEmpty());
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return server.requestCount() > before; }));
    }
}

TEST_F(InetTest, CancelEndsAWaitingOpenUrlWithAnError)
{
    server.setFault("", {.hang = true});
    Inet inet;
    InetStateLog log(inet);
    // OpenURL is still waiting when the slot calls Cancel, so the call must work from inside the
    // transfer's own signal.
    log.onState = [&](int state) {
        if (state == icRequestSent)
            inet.Cancel();
    };
    EXPECT_FALSE(inet.OpenURL(url(server, "/a")).has_value());
    ASSERT_EQ(log.finals.size(), 1);
    EXPECT_EQ(log.finals[0].state, icError);
    EXPECT_EQ(log.finals[0].code, CURLE_ABORTED_BY_CALLBACK);
    // 7 and 8 are absent, as no answer ever came; 9 and 10 are still reported before the error,
    // 11.
    EXPECT_EQ(log.states, (QList<int>{1, 2, 3, 4, 5, 6, 9, 10, 11}));
}

TEST_F(InetTest, TheProgramQuittingEndsAWaitingOpenUrl)
{
    server.setFault("", {.hang = true});
    Inet inet;
    InetStateLog log(inet);
    log.onState = [&](int state) {
        if (state == icRequestSent)
            QCoreApplication::exit(0);
    };
    // The outer optional tells whether OpenURL returned at all, the inner one whether it had a
    // body.
    std::optional<std::optional<QByteArray>> result;
    // Queued so that it runs inside the exec below; an exit asked for before the loop runs would
    // have no effect.
    QTimer::singleShot(0, [&] { result = inet.OpenURL(url(server, "/a")); });
    QTimer guard;
    // Ends a loop that would not quit by itself; 99 sets this apart from the 0 that the test
    // expects.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);

    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST_F(InetTest, FinishedFollowsTheFinalStateOnceWithTheWholeOutcome)
{
    server.setFault("/busy", {.status = 503, .retryAfter = "120"});
    server.setFault("/reset", {.resetMidResponse = true});
    server.setFault("/hang", {.hang = true});
    // responseCode is the HTTP status when the transfer completed and the libcurl code when it
    // failed. /reset has both: its status line came through, so httpStatus stays 404 beside
    // CURLE_RECV_ERROR.
    const struct {
        const char *path;
        int state;
        int httpStatus;
        QString reason;
        int responseCode;
        QString error;
        QString retryAfter;
    } cases[] = {
        {"/ffa/1/links.cgi", icResponseCompleted, 200, "OK", 200, {}, {}},
        {"/takes-no-posts", icResponseCompleted, 404, "Not Found", 404, {}, {}},
        {"/busy", icResponseCompleted, 503, "Service Unavailable", 503, {}, "120"},
        {"/reset", icError, 404, "Not Found", CURLE_RECV_ERROR, "Connection reset by peer", {}},
        {"/hang", icError, 0, {}, CURLE_OPERATION_TIMEDOUT, "timed out", {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.path);
        Inet inet;
        inet.setRequestTimeout(1);
        OutcomeLog log(inet);
        inet.Execute(url(server, entry.path), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !log.outcomes.isEmpty(); }));
        // Nothing else may arrive afterwards.
        QCoreApplication::processEvents();

        ASSERT_EQ(log.outcomes.size(), 1);
        ASSERT_GE(log.sequence.size(), 2);
        EXPECT_EQ(log.sequence.count(OutcomeLog::Finished), 1);
        EXPECT_EQ(log.sequence.last(), OutcomeLog::Finished);
        EXPECT_EQ(log.sequence[log.sequence.size() - 2], entry.state);

        const TransferOutcome &outcome = log.outcomes[0];
        EXPECT_EQ(outcome.state, entry.state);
        EXPECT_EQ(outcome.completed(), entry.state == icResponseCompleted);
        EXPECT_EQ(outcome.httpStatus, entry.httpStatus);
        EXPECT_EQ(outcome.reasonPhrase, entry.reason);
        EXPECT_EQ(outcome.responseCode, entry.responseCode);
        EXPECT_EQ(outcome.responseCode, inet.ResponseCode());
        EXPECT_EQ(outcome.responseInfo, inet.ResponseInfo());
        // Needed beside the next check, because contains is true for an empty text.
        EXPECT_EQ(outcome.errorText.isEmpty(), entry.error.isEmpty());
        EXPECT_TRUE(outcome.errorText.contains(entry.error)) << outcome.errorText.toStdString();
        EXPECT_EQ(outcome.retryAfter, entry.retryAfter);

        const TransferOutcome::PhaseTimes &times = outcome.times;
        EXPECT_GT(times.connect, 0.0);
        // The comparisons take the times as counted from the start of the request, in
        // milliseconds: the time-out of 1 second must give a total of at least 1000.
        EXPECT_LE(times.nameLookup, times.connect);
        EXPECT_EQ(times.tlsHandshake, 0.0) << "plain HTTP has no handshake";
        // A status means that bytes came, so the later phases can be compared; without one
        // firstByte stays 0 and would break the order.
        if (entry.httpStatus != 0) {
            EXPECT_LE(times.connect, times.firstByte);
            EXPECT_LE(times.firstByte, times.total);
            EXPECT_GT(outcome.bytesReceived, 0);
            // A short body is kept whole and a longer one cut at the limit.
            EXPECT_EQ(outcome.bodyExcerpt.size(),
                      std::min<qint64>(outcome.bytesReceived, TransferOutcome::ExcerptLimit));
        } else {
            EXPECT_EQ(times.firstByte, 0.0) << "no byte ever came";
            EXPECT_GE(times.total, 1000.0);
            EXPECT_EQ(outcome.bytesReceived, 0);
            EXPECT_TRUE(outcome.bodyExcerpt.isEmpty());
        }
    }
}

TEST_F(InetTest, APostKeepsTheFirstKibibyteOfALargerAnswerAndCountsTheRest)
{
    const qsizetype length = 200 * 1024;
    server.setFault("/large", {.generatedBytes = std::size_t(length)});
    Inet inet;
    OutcomeLog log(inet);
    // OpenURL hands out the full body, which then serves as the measure for the excerpt of both
    // outcomes. It too emits finished, so the post brings the second.
    const std::optional<QByteArray> whole = inet.OpenURL(url(server, "/large"));
    ASSERT_TRUE(whole.has_value());
    ASSERT_EQ(whole->size(), length);

    inet.Execute(url(server, "/large"), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.outcomes.size() == 2; }));

    for (const TransferOutcome &outcome : log.outcomes) {
        EXPECT_EQ(outcome.state, icResponseCompleted);
        EXPECT_EQ(outcome.bytesReceived, length);
        // Even the outcome of OpenURL carries only the excerpt; the whole body is just its return
        // value.
        EXPECT_EQ(outcome.bodyExcerpt, whole->left(TransferOutcome::ExcerptLimit));
    }
}

TEST_F(InetTest, TheOutcomeCrossesAQueuedConnectionToAnotherThread)
{
    QThread thread;
    QObject receiver;
    // The slot runs in the thread its receiver lives in, so the outcome has to be copied into the
    // queue and delivered there.
    receiver.moveToThread(&thread);
    thread.start();
    std::atomic<int> status = 0;
    QByteArray excerpt;
    Inet inet;
    QObject::connect(
        &inet, &Inet::finished, &receiver,
        [&](const TransferOutcome &outcome) {
            // The excerpt is written before the atomic status, so a waiter who sees the status set
            // also finds the excerpt complete.
            excerpt = outcome.bodyExcerpt;
            status = outcome.httpStatus;
        },
        Qt::QueuedConnection);

    inet.Execute(url(server, "/ffa/1/links.cgi"), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
    const bool arrived = TestEnvironment::waitUntil([&] { return status != 0; });
    // The thread is ended before an assertion can leave the test, as destroying a running QThread
    // aborts the program.
    thread.quit();
    thread.wait();

    ASSERT_TRUE(arrived);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(excerpt.contains("Thank you"));
}

TEST_F(InetTest, WithNoTimeOutAPageThatSendsNothingEndsAfterTheIdleLimit)
{
    server.setFault("/silent", {.hang = true});
    // Both at once: libcurl judges the rate over a few seconds, so each takes a little
    // longer than the limit.
    struct Silent {
        // Declared first because the log connects to it when constructed.
        Inet inet;
        OutcomeLog log{inet};
    };
    Silent requests[2];
    const int timeouts[2] = {0, -1};
    for (int i = 0; i < 2; ++i) {
        requests[i].inet.setRequestTimeout(timeouts[i]);
        requests[i].inet.setIdleLimit(2);
        requests[i].inet.Execute(url(server, "/silent"), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
    }
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return !requests[0].log.outcomes.isEmpty() && !requests[1].log.outcomes.isEmpty(); }, 30s));
    for (const Silent &request : requests) {
        SCOPED_TRACE(request.inet.RequestTimeout());
        const TransferOutcome &outcome = request.log.outcomes[0];
        EXPECT_EQ(outcome.state, icError);
        // The idle limit gives the same code as a time-out; only the text tells them apart.
        EXPECT_EQ(request.inet.ResponseCode(), CURLE_OPERATION_TIMEDOUT);
        EXPECT_EQ(request.inet.ResponseInfo(), QStringLiteral("No answer for 2 seconds"));
        EXPECT_GE(outcome.times.total, 2000.0);
    }

    // A page that keeps sending, however slowly, is still waited for.
    server.setFault("/slow", {.status = 200, .trickle = 100ms});
    Inet inet;
    inet.setRequestTimeout(0);
    inet.setIdleLimit(1);
    OutcomeLog log(inet);
    inet.Execute(url(server, "/slow"), QStringLiteral("POST"), QStringLiteral("a=1"), FormHeader);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !log.outcomes.isEmpty(); }));
    EXPECT_EQ(log.outcomes[0].state, icResponseCompleted);
    EXPECT_EQ(log.outcomes[0].bodyExcerpt, "Status 200 on request.");
}
