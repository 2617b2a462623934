// The IndexNow ledger's cost. Planning "only new and changed pages" (--changed) for a sitemap of
// 500,000 addresses against a ledger that already holds 5,000,000 address rows (ten earlier
// announcements of the same pages), and recording an announcement of 500,000 addresses: the
// same announcement sent to a loopback service in this process with and without the ledger,
// and the time the writer thread needs after the last answer.
#include "core/history/HistoryDatabase.h"
#include "core/history/HistorySql.h"
#include "core/indexnow/AnnouncementRecorder.h"
#include "core/indexnow/IndexNowPlan.h"
#include "core/indexnow/IndexNowSubmission.h"
#include "sandbox/SandboxServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>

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

// Sends the addresses to the sandbox; milliseconds until the last answer, and with a recorder
// also until the ledger holds everything.
std::pair<qint64, qint64> announce(const SandboxServer &server, AnnouncementRecorder *recorder)
{
    const std::string base = server.baseUrl();
    QElapsedTimer clock;
    clock.start();
    IndexNowBatches batches(QStringLiteral("0123456789abcdef"), {});
    QList<AnnouncementLedger::Address> listed;
    for (qint64 i = 0; i < Addresses; ++i) {
        static_cast<void>(batches.add(page(base, i)));
        if (recorder)
            listed.append({page(base, i), QStringLiteral("2026-02-01")});
    }
    const QString endpoint = QString::fromStdString(base + "/indexnow");
    if (recorder) {
        AnnouncementStart start;
        start.source = AnnouncementSource::Sitemap;
        start.addresses = Addresses;
        if (!recorder->begin(start, {endpoint}, std::move(listed), {}))
            return {-1, -1};
    }
    IndexNowSubmission submission(TransferSettings{});
    QEventLoop loop;
    QObject::connect(&submission, &IndexNowSubmission::batchFinished, [recorder](const IndexNowBatchOutcome &outcome) {
        if (recorder)
            recorder->record(outcome);
    });
    QObject::connect(&submission, &IndexNowSubmission::finished, &loop, &QEventLoop::quit);
    if (submission.start({endpoint}, batches))
        return {-1, -1};
    loop.exec();
    const qint64 answered = clock.elapsed();
    if (recorder) {
        recorder->end(RunOutcome::Completed);
        if (recorder->finish(std::chrono::minutes(10)))
            return {-1, -1};
    }
    return {answered, clock.elapsed()};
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
    clock.restart();
    const auto planned = IndexNowPlan::onlyChanged(history, {Endpoint}, std::move(sitemap));
    if (!planned)
        return 1;
    std::printf("plan --changed for %lld addresses: %lld ms (%lld to send, %lld skipped; bound 2000 ms)\n",
                static_cast<long long>(Addresses), static_cast<long long>(clock.elapsed()),
                static_cast<long long>(planned.value().send.size()),
                static_cast<long long>(planned.value().skip.size()));

    const auto [bare, bareDone] = announce(server, nullptr);
    AnnouncementRecorder recorder(history);
    const auto [recorded, recordedDone] = announce(server, &recorder);
    if (bare < 0 || recorded < 0)
        return 1;
    std::printf("announcement of %lld addresses to a loopback service: %lld ms without the ledger, %lld ms with it "
                "(+%.1f %%); the ledger complete %lld ms after the start (bound +5 %%)\n",
                static_cast<long long>(Addresses), static_cast<long long>(bare), static_cast<long long>(recorded),
                100.0 * double(recorded - bare) / double(bare), static_cast<long long>(recordedDone));
    return 0;
}
