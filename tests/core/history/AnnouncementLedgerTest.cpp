#include "core/history/AnnouncementLedger.h"
#include "core/history/AnnouncementQueries.h"
#include "core/history/HistorySchema.h"
#include "core/history/HistoryWriter.h"
#include "core/history/RunLedger.h"
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include <QSqlQuery>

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

// The tables are an interface read with sqlite3: their columns, types, defaults and keys.
TEST_F(AnnouncementLedgerTest, TheLedgerTablesHaveTheirDocumentedShape)
{
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    const auto columnsOf = [&sql](const QString &table) {
        QStringList columns;
        for (const QVariantMap &column : sql.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            columns.append(QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(column.value("name").toString(), column.value("type").toString(),
                                    column.value("notnull").toString(),
                                    column.value("dflt_value").isNull() ? QStringLiteral("-")
                                                                        : column.value("dflt_value").toString(),
                                    column.value("pk").toString()));
        }
        return columns;
    };
    EXPECT_EQ(
        columnsOf("indexnow_announcements"),
        (QStringList{"id INTEGER 0 - 1", "started_at TEXT 1 - 0", "ended_at TEXT 0 - 0", "outcome TEXT 1 'running' 0",
                     "front_end TEXT 1 - 0", "source TEXT 1 - 0", "run_id INTEGER 0 - 0", "source_name TEXT 0 - 0",
                     "key_location TEXT 0 - 0", "addresses INTEGER 1 - 0", "skipped INTEGER 1 0 0",
                     "process_id INTEGER 0 - 0", "process_start TEXT 0 - 0", "channel TEXT 1 'indexnow' 0"}));
    EXPECT_EQ(
        columnsOf("indexnow_requests"),
        (QStringList{"id INTEGER 0 - 1", "announcement_id INTEGER 1 - 0", "endpoint TEXT 1 - 0", "host TEXT 1 - 0",
                     "addresses INTEGER 1 - 0", "attempt INTEGER 1 - 0", "http_status INTEGER 0 - 0",
                     "reason TEXT 0 - 0", "transfer_error TEXT 0 - 0", "retry_after TEXT 0 - 0",
                     "started_at TEXT 1 - 0", "total_ms REAL 0 - 0", "message TEXT 0 - 0"}));
    EXPECT_EQ(columnsOf("indexnow_addresses"),
              (QStringList{"announcement_id INTEGER 1 - 1", "endpoint TEXT 1 - 2", "address TEXT 1 - 3",
                           "lastmod TEXT 0 - 0", "state TEXT 1 'unsent' 0", "http_status INTEGER 0 - 0",
                           "attempts INTEGER 1 0 0", "answered_at TEXT 0 - 0"}));
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("checks"));
        database.setDatabaseName(historyPath());
        ASSERT_TRUE(database.open());
        for (const char *refused : {
                 "INSERT INTO indexnow_announcements (started_at, front_end, source, addresses) "
                 "VALUES ('t', 'window', 'rss', 1)",
                 "INSERT INTO indexnow_addresses (announcement_id, endpoint, address, state) "
                 "VALUES (1, 'e', 'a', 'lost')",
                 "INSERT INTO indexnow_announcements (started_at, front_end, source, addresses, channel) "
                 "VALUES ('t', 'window', 'addresses', 1, 'fax')",
             }) {
            QSqlQuery insert(database);
            EXPECT_FALSE(insert.exec(QString::fromLatin1(refused))) << refused;
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("checks"));
}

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
