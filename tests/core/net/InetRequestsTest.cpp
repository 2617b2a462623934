#include "core/net/Inet.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxEndpoints.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace std::chrono_literals;

// Several requests out at once on one component: each report carries the number Execute gave
// its request, every request reports its own states in order and ends once, and the finished
// outcome is that request's own, whichever ends first.
TEST(InetRequests, EachOfSeveralRequestsOutAtOnceReportsUnderItsOwnNumber)
{
    SandboxServer server;
    ASSERT_TRUE(server.start());
    server.setFault("/ffa/1/links.cgi", {.delay = 300ms});
    server.setFault("/ffa/2/links.cgi", {.status = 404});
    Inet inet;
    inet.setRequestTimeout(10);
    std::map<qint64, QList<int>> states;
    std::map<qint64, QList<int>> finished;
    std::vector<qint64> endOrder;
    QObject::connect(&inet, &Inet::requestStateChanged,
                     [&](qint64 request, int state) { states[request].append(state); });
    QObject::connect(&inet, &Inet::requestFinished, [&](qint64 request, const TransferOutcome &outcome) {
        finished[request].append(outcome.httpStatus);
        endOrder.push_back(request);
    });

    const QString header = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
    const qint64 slow = inet.Execute(SandboxEndpoints::url(server, "/ffa/1/links.cgi"), "POST", "a=1", header);
    const qint64 refused = inet.Execute(SandboxEndpoints::url(server, "/ffa/2/links.cgi"), "POST", "a=2", header);
    const qint64 notWeb = inet.Execute(QStringLiteral("ftp://127.0.0.1/"), "POST", "a=3", header);
    EXPECT_EQ(std::set<qint64>({slow, refused, notWeb}).size(), 3u);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return endOrder.size() == 3; }));

    EXPECT_EQ(endOrder.back(), slow);
    EXPECT_EQ(finished[slow], QList<int>{200});
    EXPECT_EQ(finished[refused], QList<int>{404});
    EXPECT_EQ(finished[notWeb], QList<int>{0});
    const QList<int> completedRun{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
    EXPECT_EQ(states[slow], completedRun);
    EXPECT_EQ(states[refused], completedRun);
    EXPECT_EQ(states[notWeb], QList<int>{11});
}
