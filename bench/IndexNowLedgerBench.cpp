// The IndexNow ledger's cost. Planning "only new and changed pages" (--changed) for a sitemap of
// 500,000 addresses against a ledger that already holds 5,000,000 address rows (ten earlier
// announcements of the same pages), and recording an announcement of 500,000 addresses: the
// same announcement sent to a loopback service in this process with and without the ledger,
// and the time the writer thread needs after the last answer. Twice: to a service that takes
// 100 ms for each request of 10,000 addresses, still quicker than a public one, and to one that
// answers at once, where nothing but the ledger's writing is left to wait for.
#include "core/history/HistoryDatabase.h"
#include "core/history/HistorySql.h"
#include "core/indexnow/AnnouncementRecorder.h"
#include "core/indexnow/IndexNowPlan.h"
#include "core/indexnow/IndexNowSubmission.h"
#include "sandbox/SandboxServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 Addresses = 500'000;
constexpr qint64 EarlierAnnouncements = 10;
const QString Endpoint = QStringLiteral("https://api.indexnow.org/indexnow");

QString page(const std::string &base, qint64 i)
{
    return QString::fromStdString(base) + QStringLiteral("/page/%1").arg(i);
}

bool fillLedger(const QString &path, const std::string &base)
{
    const auto opened = HistoryDatabase::open(path);
    if (!opened)
        return false;
    const QSqlDatabase database = opened.value()->connection();
    const QString announcements = QStringLiteral(R"(INSERT INTO indexnow_announcements
        (id, started_at, ended_at, outcome, front_end, source, addresses)
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
        SELECT i, '2026-01-01T00:00:00.000Z', '2026-01-01T00:01:00.000Z', 'completed', 'command line', 'sitemap', %2
        FROM n)")
                                      .arg(EarlierAnnouncements)
                                      .arg(Addresses);
    const QString addresses = QStringLiteral(R"(INSERT INTO indexnow_addresses
        (announcement_id, endpoint, address, lastmod, state, http_status, attempts, answered_at)
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
        SELECT i / %2 + 1, '%3', '%4/page/' || (i % %2), '2025-12-01', 'accepted', 200, 1,
               '2026-01-01T00:00:30.000Z' FROM n)")
                                  .arg(EarlierAnnouncements * Addresses - 1)
                                  .arg(Addresses)
                                  .arg(Endpoint, QString::fromStdString(base));
    return !HistorySql::exec(database, announcements) && !HistorySql::exec(database, addresses);
}

// A figure for a ledger that lacks rows would flatter the writer: the announcement must be
// complete, every address accepted.
bool ledgerIsComplete(const QString &path, qint64 announcement)
{
    const auto opened = HistoryDatabase::open(path);
    if (!opened)
        return false;
    QSqlQuery query(opened.value()->connection());
    query.prepare(QStringLiteral("SELECT outcome, (SELECT COUNT(*) FROM indexnow_addresses WHERE announcement_id = "
                                 "id AND state = 'accepted') FROM indexnow_announcements WHERE id = ?"));
    query.addBindValue(announcement);
    const bool complete = query.exec() && query.next() && query.value(0).toString() == QLatin1String("completed")
                          && query.value(1).toLongLong() == Addresses;
    if (!complete)
        std::fprintf(stderr, "announcement %lld is not complete in the ledger\n", static_cast<long long>(announcement));
    return complete;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The process's CPU milliseconds so far, every thread's: the sandbox's, the sending and the
// writer's.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Announced {
    // Until the last answer.
    qint64 answeredMs = -1;
    double answeredCpuMs = 0;
    // Until the ledger holds everything.
    qint64 doneMs = -1;
    double doneCpuMs = 0;
    // The longest gap in the event loop while the ledger's last rows went in.
    qint64 longestStallMs = 0;
};

// Sends the addresses to the sandbox, with or without a recorder.
Announced announce(const SandboxServer &server, AnnouncementRecorder *recorder)
{
    const std::string base = server.baseUrl();
    QElapsedTimer clock;
    const double cpuStart = cpuMs();
    clock.start();
    IndexNowBatches batches(QStringLiteral("0123456789abcdef"), {});
    QList<AnnouncementLedger::Address> listed;
    // One text per address, shared by the batch and the ledger's list, as velocast-cli does.
    for (qint64 i = 0; i < Addresses; ++i) {
        const QString address = page(base, i);
        static_cast<void>(batches.add(address));
        if (recorder)
            listed.append({address, QStringLiteral("2026-02-01")});
    }
    const QString endpoint = QString::fromStdString(base + "/indexnow");
    if (recorder) {
        AnnouncementStart start;
        start.source = AnnouncementSource::Sitemap;
        start.addresses = Addresses;
        if (!recorder->begin(start, {endpoint}, std::move(listed), {}))
            return {};
    }
    IndexNowSubmission submission(TransferSettings{});
    QEventLoop loop;
    QObject::connect(&submission, &IndexNowSubmission::batchFinished, [recorder](const IndexNowBatchOutcome &outcome) {
        if (recorder)
            recorder->record(outcome);
    });
    QObject::connect(&submission, &IndexNowSubmission::finished, &loop, &QEventLoop::quit);
    if (submission.start({endpoint}, batches))
        return {};
    loop.exec();
    Announced figures;
    figures.answeredMs = clock.elapsed();
    figures.answeredCpuMs = cpuMs() - cpuStart;
    if (recorder) {
        recorder->end(RunOutcome::Completed);
        // The window's thread waits so: its events go on. A ticker every 10 ms shows the
        // longest time the thread could not draw.
        Failure failure;
        QEventLoop settled;
        recorder->finishLater(
            [&](Failure recordFailure) {
                failure = std::move(recordFailure);
                settled.quit();
            },
            std::chrono::minutes(10));
        QTimer ticker;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.restart());
        });
        ticker.start(10);
        settled.exec();
        if (failure)
            return {};
    }
    figures.doneMs = clock.elapsed();
    figures.doneCpuMs = cpuMs() - cpuStart;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each figure goes out as soon as it is known, also into a pipe: the whole takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir folder;
    const QString history = folder.path() + QStringLiteral("/history.sqlite");
    SandboxServer server;
    if (!folder.isValid() || !server.start() || !server.serveIndexNowKey("0123456789abcdef"))
        return 1;
    const std::string base = server.baseUrl();

    QElapsedTimer clock;
    clock.start();
    if (!fillLedger(history, base))
        return 1;
    std::printf("ledger of %lld address rows made in %lld ms\n", EarlierAnnouncements * Addresses,
                static_cast<long long>(clock.elapsed()));

    QList<AnnouncementLedger::Address> sitemap;
    for (qint64 i = 0; i < Addresses; ++i)
        sitemap.append({page(base, i), i % 1000 == 0 ? QStringLiteral("2026-02-01") : QStringLiteral("2025-12-01")});
    const double planCpuStart = cpuMs();
    clock.restart();
    const auto planned = IndexNowPlan::onlyChanged(history, {Endpoint}, std::move(sitemap));
    if (!planned)
        return 1;
    std::printf("plan --changed for %lld addresses: %lld ms, %.0f ms of CPU (%lld to send, %lld skipped; bound "
                "2000 ms)\n",
                static_cast<long long>(Addresses), static_cast<long long>(clock.elapsed()), cpuMs() - planCpuStart,
                static_cast<long long>(planned.value().send.size()),
                static_cast<long long>(planned.value().skip.size()));

    // The realistic service first, while the ledger holds the ten earlier announcements only.
    for (const auto &[delayMs, rounds] : {std::pair{100, 5}, std::pair{0, 3}}) {
        server.setFault("/indexnow", {.delay = std::chrono::milliseconds(delayMs)});
        // Alternated, so that both sides see the machine alike; medians, because two runs of the
        // same announcement on this virtual machine differ by up to 10 %.
        std::vector<double> bareMs, answeredMs, doneMs, tailMs, joinMs;
        for (int round = 1; round <= rounds; ++round) {
            const Announced bare = announce(server, nullptr);
            auto recorder = std::make_unique<AnnouncementRecorder>(history);
            const Announced recorded = announce(server, recorder.get());
            const qint64 id = recorder->id();
            // The recorder waits for its last write: the acceptances joining the last
            // acceptances, which follows the end and keeps nobody waiting but a process about
            // to exit.
            QElapsedTimer joining;
            joining.start();
            recorder.reset();
            joinMs.push_back(double(joining.elapsed()));
            if (bare.answeredMs < 0 || recorded.answeredMs < 0 || !ledgerIsComplete(history, id))
                return 1;
            bareMs.push_back(double(bare.answeredMs));
            answeredMs.push_back(double(recorded.answeredMs));
            doneMs.push_back(double(recorded.doneMs));
            tailMs.push_back(double(recorded.doneMs - recorded.answeredMs));
            std::printf("service answering after %d ms, round %d: %lld ms without the ledger; with it, the last "
                        "answer after %lld ms, the ledger complete after %lld ms. CPU %.0f ms without, %.0f ms with "
                        "(%.0f ms until the last answer); longest stall of the announcing thread while the ledger "
                        "was completed %lld ms; the acceptances joined the last acceptances %.0f ms later\n",
                        delayMs, round, static_cast<long long>(bare.answeredMs),
                        static_cast<long long>(recorded.answeredMs), static_cast<long long>(recorded.doneMs),
                        bare.answeredCpuMs, recorded.doneCpuMs, recorded.answeredCpuMs,
                        static_cast<long long>(recorded.longestStallMs), joinMs.back());
        }
        const double bare = median(bareMs);
        std::printf("announcement of %lld addresses to a loopback service answering after %d ms, medians of %d pairs: "
                    "%.0f ms without the ledger; with it the last answer after %.0f ms (%+.1f %%) and the ledger "
                    "complete after %.0f ms, %.0f ms after the last answer: recording cost %+.1f %% (bound +5 %%); "
                    "the acceptances joined the last acceptances %.0f ms after that\n",
                    static_cast<long long>(Addresses), delayMs, rounds, bare, median(answeredMs),
                    100.0 * (median(answeredMs) - bare) / bare, median(doneMs), median(tailMs),
                    100.0 * (median(doneMs) - bare) / bare, median(joinMs));
    }
    return 0;
}
