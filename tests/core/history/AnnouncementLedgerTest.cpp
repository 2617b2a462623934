#include "core/history/AnnouncementLedger.h"
#include "core/history/AnnouncementQueries.h"
#include "core/history/HistorySchema.h"
#include "core/history/HistoryWriter.h"
#include "core/history/RunLedger.h"
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include <gtest/gtest.h>

namespace {

class AnnouncementLedgerTest : public HistoryFixture
{
protected:
    static AnnouncementAttempt attempt(const QString &endpoint, const QStringList &urls, int status, bool final)
    {
        AnnouncementAttempt made;
        made.endpoint = endpoint;
        made.host = QStringLiteral("example.com");
        made.urlLines = (urls.join('\n') + '\n').toUtf8();
        made.addresses = urls.size();
        made.httpStatus = status;
        made.startedAt = QDateTime::currentDateTimeUtc();
        made.final = final;
        made.accepted = status == 200 || status == 202;
        return made;
    }
};

const QString First = QStringLiteral("https://one.example/indexnow");
const QString Second = QStringLiteral("https://two.example/indexnow");
const QStringList Pages{QStringLiteral("https://example.com/a"), QStringLiteral("https://example.com/b")};

// A file written by the version before the ledger gains its tables in place and keeps its runs.
TEST_F(AnnouncementLedgerTest, AnOlderHistoryGainsTheLedgerInPlace)
{
    {
        RunLedger ledger(openHistory());
        ASSERT_TRUE(ledger.beginRun(siteRun()));
    }
    {
        PlainSql sql(historyPath());
        for (const char *table : {"indexnow_addresses", "indexnow_requests", "indexnow_announcements"})
            sql.rows(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        sql.rows(QStringLiteral("PRAGMA user_version = 3"));
    }
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    EXPECT_EQ(HistorySchema::Version, 4);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 1);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_announcements")).toInt(), 0);
}

// Written through the history's writer thread, as a front end does: the unsent addresses are
// exactly those no final answer reached, per service.
TEST_F(AnnouncementLedgerTest, TheWriterThreadRecordsAnAnnouncementAndItsUnsentAddresses)
{
    {
        HistoryWriter writer(historyPath(), [] {});
        AnnouncementStart start;
        start.source = AnnouncementSource::Sitemap;
        start.sourceName = QStringLiteral("https://example.com/sitemap.xml");
        start.addresses = 2;
        const auto begun = writer.begin(
            [&start](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, start); });
        ASSERT_TRUE(begun) << begun.error().toStdString();
        const qint64 id = begun.value();
        writer.post([id](const QSqlDatabase &database) {
            return AnnouncementLedger::addAddresses(database, id, {First, Second},
                                                    {{Pages[0], QStringLiteral("2026-01-01")}, {Pages[1], {}}}, false);
        });
        for (const AnnouncementAttempt &made :
             {attempt(First, Pages, 500, false), attempt(First, Pages, 202, true), attempt(Second, Pages, 429, false)})
            writer.post([id, made](const QSqlDatabase &database) {
                return AnnouncementLedger::recordAttempt(database, id, made);
            });
        writer.post(
            [id](const QSqlDatabase &database) { return AnnouncementLedger::end(database, id, RunOutcome::Stopped); });
        ASSERT_TRUE(writer.waitUntilIdle(std::chrono::seconds(10)));
        EXPECT_FALSE(writer.takeReports().failure);
    }
    auto history = openHistory();
    ASSERT_TRUE(history);
    const QSqlDatabase database = history->connection();
    const auto unsent = AnnouncementQueries::unsent(database, 1);
    ASSERT_TRUE(unsent);
    ASSERT_EQ(unsent.value().size(), 2);
    EXPECT_EQ(unsent.value()[0].endpoint, Second);
    EXPECT_EQ(unsent.value()[0].address, Pages[0]);
    EXPECT_EQ(unsent.value()[1].address, Pages[1]);

    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("SELECT outcome FROM indexnow_announcements")).toString(), "stopped");
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_requests")).toInt(), 3);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT attempts FROM indexnow_addresses WHERE endpoint = ? AND address = ?"),
                        {First, Pages[0]})
                  .toInt(),
              2);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT lastmod FROM indexnow_addresses WHERE endpoint = ? AND address = ?"),
                        {Second, Pages[0]})
                  .toString(),
              "2026-01-01");

    AnnouncementQueries::LastAcceptance lastAcceptance(database, {First, Second});
    EXPECT_TRUE(lastAcceptance.of(Pages[0]).value().isValid());
    AnnouncementQueries::LastAcceptance elsewhere(database, {Second});
    EXPECT_FALSE(elsewhere.of(Pages[0]).value().isValid());
}

} // namespace
