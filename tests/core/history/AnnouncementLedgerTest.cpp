/*
 * Checks how IndexNow announcements are kept in the SQLite history: some tests record through
 * HistoryWriter, others insert rows with plain SQL, and the results are read back with SQL and
 * AnnouncementQueries. Answers become rows per endpoint and address, and the accepted ones are
 * condensed into indexnow_last_accepted. That table must match the latest accepted rows, except
 * for an announcement whose in_last_accepted is still 0, which joins when it is folded in. Opening
 * the history also matters, since it upgrades older files and tidies up after ended announcements.
 */
#include "core/history/AnnouncementLedger.h"
#include "core/history/AnnouncementQueries.h"
#include "core/history/HistorySchema.h"
#include "core/history/HistoryTime.h"
#include "core/history/HistoryWriter.h"
#include "core/history/LastAcceptances.h"
#include "core/history/PendingAddresses.h"
#include "core/history/ProcessIdentity.h"
#include "core/history/RunLedger.h"
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include <QMap>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class AnnouncementLedgerTest : public HistoryFixture
{
protected:
    // Static, so that a job running on the writer thread can build an attempt without capturing
    // the test object.
    static AnnouncementAttempt attempt(const QString &endpoint, const QStringList &urls, int status, bool final)
    {
        AnnouncementAttempt made;
        made.endpoint = endpoint;
        made.host = QStringLiteral("example.com");
        // One address per line, the last one closed too: a and b become "a\nb\n".
        made.urlLines = (urls.join('\n') + '\n').toUtf8();
        made.addresses = urls.size();
        made.httpStatus = status;
        made.startedAt = QDateTime::currentDateTimeUtc();
        // An attempt that is not final leaves its addresses open. If no final one follows, they
        // end up unsent, as after the single 429 in the writer test.
        made.final = final;
        made.accepted = status == 200 || status == 202;
        return made;
    }

    // Records an announcement through the history's writer thread, as its recorder does: begun,
    // its addresses kept pending, the attempts' answers, then stopped, with what no final answer
    // reached left unsent.
    void recordStopped(const AnnouncementStart &start, const QStringList &endpoints,
                       const QList<AnnouncementLedger::Address> &listed, const QList<AnnouncementAttempt> &attempts,
                       const QHash<QString, QString> &lastmods) const
    {
        HistoryWriter writer(historyPath(), [] {});
        // The id of the new announcement is needed by every later job, so its result is fetched
        // here, while post() only queues work. That is also why start may be captured by reference
        // here and the posted jobs take copies.
        const auto begun = writer.begin(
            [&start](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, start); });
        // A failed ASSERT leaves only this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
        ASSERT_TRUE(begun) << begun.error().toStdString();
        const qint64 id = begun.value();
        // Queued ahead of the attempts, so the complete list of endpoints and addresses is on
        // record before the first answer is written.
        writer.post([id, endpoints, listed](const QSqlDatabase &database) {
            return PendingAddresses::keep(database, id, endpoints, listed);
        });
        for (const AnnouncementAttempt &made : attempts)
            writer.post([id, made, lastmods](const QSqlDatabase &database) {
                return AnnouncementLedger::recordAttempt(database, id, made, lastmods);
            });
        // If the end cannot be written, the job returns that failure and leaveUnsent() is skipped,
        // so no address is declared unsent for an announcement that has not ended.
        writer.post([id](const QSqlDatabase &database) -> Failure {
            if (auto refused = AnnouncementLedger::end(database, id, RunOutcome::Stopped))
                return refused;
            return PendingAddresses::leaveUnsent(database, id);
        });
        // Has to follow the job above: discard() removes the kept addresses from which the unsent
        // rows are made. This is the part that the next opening of the history makes up for if the
        // process dies before it.
        writer.post([id](const QSqlDatabase &database) -> Failure {
            if (auto refused = PendingAddresses::discard(database, id))
                return refused;
            return LastAcceptances::fold(database, id);
        });
        // post() does not tell whether a job succeeded. Only when the queue has run empty do the
        // reports cover every job queued here, and a wait beyond ten seconds fails the test.
        ASSERT_TRUE(writer.waitUntilIdle(std::chrono::seconds(10)));
        EXPECT_FALSE(writer.takeReports().failure);
    }
};

const QString First = QStringLiteral("https://one.example/indexnow");
const QString Second = QStringLiteral("https://two.example/indexnow");
// In alphabetical order, which is the order the writer test expects the unsent addresses in.
const QStringList Pages{QStringLiteral("https://example.com/a"), QStringLiteral("https://example.com/b")};

// When each address was last accepted, per endpoint, straight from the ledger's rows.
QMap<QString, QString> acceptancesInRows(const PlainSql &sql)
{
    // This is the yardstick for the kept table. MAX works on the text because the times share one
    // fixed-width format, so their alphabetical order is their order in time. Accepted rows
    // without a time are left out. Endpoint and address, joined by a space, form the key.
    QMap<QString, QString> found;
    for (const QVariantMap &row :
         sql.rows(QStringLiteral("SELECT endpoint, address, MAX(answered_at) AS latest FROM indexnow_addresses "
                                 "WHERE state = 'accepted' AND answered_at IS NOT NULL GROUP BY endpoint, address")))
        found.insert(row.value("endpoint").toString() + ' ' + row.value("address").toString(),
                     row.value("latest").toString());
    return found;
}

QMap<QString, QString> lastAcceptances(const PlainSql &sql)
{
    // Uses the same keys and values as acceptancesInRows(), so the two maps can be compared
    // directly.
    QMap<QString, QString> found;
    for (const QVariantMap &row : sql.rows(QStringLiteral("SELECT * FROM indexnow_last_accepted")))
        found.insert(row.value("endpoint").toString() + ' ' + row.value("address").toString(),
                     row.value("answered_at").toString());
    return found;
}

// Two announcements, each to both endpoints: b's latest acceptance at First is in the first.
void recordTwoAnnouncements(const PlainSql &sql)
{
    // Leaves two last acceptances, a and b at First, both from announcement 2 at
    // 2026-02-01T00:00:01. Second has none: its rows are refused, unsent, failed, or accepted
    // without a time. in_last_accepted is not given, so its default of 1 applies and the triggers
    // take these rows into the kept table at once.
    for (const char *statement : {
             "INSERT INTO indexnow_announcements (id, started_at, front_end, source, addresses) "
             "VALUES (1, '2026-01-01T00:00:00.000Z', 'window', 'sitemap', 2), "
             "(2, '2026-02-01T00:00:00.000Z', 'window', 'sitemap', 2)",
             "INSERT INTO indexnow_addresses (announcement_id, endpoint, address, state, answered_at) VALUES "
             "(1, 'https://one.example/indexnow', 'https://example.com/a', 'accepted', '2026-01-01T00:00:01.000Z'), "
             "(1, 'https://one.example/indexnow', 'https://example.com/b', 'accepted', '2026-01-09T00:00:01.000Z'), "
             "(1, 'https://two.example/indexnow', 'https://example.com/a', 'refused', '2026-01-01T00:00:02.000Z'), "
             "(1, 'https://two.example/indexnow', 'https://example.com/b', 'accepted', NULL), "
             "(2, 'https://one.example/indexnow', 'https://example.com/a', 'accepted', '2026-02-01T00:00:01.000Z'), "
             "(2, 'https://one.example/indexnow', 'https://example.com/b', 'accepted', '2026-02-01T00:00:01.000Z'), "
             "(2, 'https://two.example/indexnow', 'https://example.com/a', 'unsent', NULL), "
             "(2, 'https://two.example/indexnow', 'https://example.com/b', 'failed', '2026-02-01T00:00:02.000Z')",
         })
        sql.rows(QString::fromLatin1(statement));
}

// The tables are an interface read with sqlite3: their columns, types, defaults and keys.
TEST_F(AnnouncementLedgerTest, TheLedgerTablesHaveTheirDocumentedShape)
{
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    const auto columnsOf = [&sql](const QString &table) {
        QStringList columns;
        for (const QVariantMap &column : sql.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            // Each column becomes "name type notnull default pk". SQLite reports a default as it
            // was written, so a text default keeps its quotes: "outcome TEXT 1 'running' 0". A
            // dash means no default, and pk is the column's position in the primary key, 0 if it
            // is not part of it.
            columns.append(QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(column.value("name").toString(), column.value("type").toString(),
                                    column.value("notnull").toString(),
                                    column.value("dflt_value").isNull() ? QStringLiteral("-")
                                                                        : column.value("dflt_value").toString(),
                                    column.value("pk").toString()));
        }
        return columns;
    };
    // in_last_accepted defaults to 1, so a row inserted by hand counts as joined. An announcement
    // that is to join later has to be written with 0.
    EXPECT_EQ(
        columnsOf("indexnow_announcements"),
        (QStringList{"id INTEGER 0 - 1", "started_at TEXT 1 - 0", "ended_at TEXT 0 - 0", "outcome TEXT 1 'running' 0",
                     "front_end TEXT 1 - 0", "source TEXT 1 - 0", "run_id INTEGER 0 - 0", "source_name TEXT 0 - 0",
                     "key_location TEXT 0 - 0", "addresses INTEGER 1 - 0", "skipped INTEGER 1 0 0",
                     "process_id INTEGER 0 - 0", "process_start TEXT 0 - 0", "channel TEXT 1 'indexnow' 0",
                     "in_last_accepted INTEGER 1 1 0"}));
    EXPECT_EQ(
        columnsOf("indexnow_requests"),
        (QStringList{"id INTEGER 0 - 1", "announcement_id INTEGER 1 - 0", "endpoint TEXT 1 - 0", "host TEXT 1 - 0",
                     "addresses INTEGER 1 - 0", "attempt INTEGER 1 - 0", "http_status INTEGER 0 - 0",
                     "reason TEXT 0 - 0", "transfer_error TEXT 0 - 0", "retry_after TEXT 0 - 0",
                     "started_at TEXT 1 - 0", "total_ms REAL 0 - 0", "message TEXT 0 - 0"}));
    // The key spans announcement, endpoint and address, so an address has one row per service
    // within an announcement. Further attempts raise the attempts column instead of adding rows.
    EXPECT_EQ(columnsOf("indexnow_addresses"),
              (QStringList{"announcement_id INTEGER 1 - 1", "endpoint TEXT 1 - 2", "address TEXT 1 - 3",
                           "lastmod TEXT 0 - 0", "state TEXT 1 'unsent' 0", "http_status INTEGER 0 - 0",
                           "attempts INTEGER 1 0 0", "answered_at TEXT 0 - 0"}));
    {
        // The connection lives in a block of its own because removeDatabase() expects no
        // QSqlDatabase or query to be using that name any more.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("checks"));
        database.setDatabaseName(historyPath());
        ASSERT_TRUE(database.open());
        // Each statement has one value outside its permitted set: the source 'rss', the state
        // 'lost', the channel 'fax' and the flag 2. The second names an announcement that does not
        // exist, but SQLite looks at that only with foreign_keys on, so the refusal comes from the
        // state.
        for (const char *refused : {
                 "INSERT INTO indexnow_announcements (started_at, front_end, source, addresses) "
                 "VALUES ('t', 'window', 'rss', 1)",
                 "INSERT INTO indexnow_addresses (announcement_id, endpoint, address, state) "
                 "VALUES (1, 'e', 'a', 'lost')",
                 "INSERT INTO indexnow_announcements (started_at, front_end, source, addresses, channel) "
                 "VALUES ('t', 'window', 'addresses', 1, 'fax')",
                 "INSERT INTO indexnow_announcements (started_at, front_end, source, addresses, in_last_accepted) "
                 "VALUES ('t', 'window', 'addresses', 1, 2)",
             }) {
            // Created anew for each statement, so it is gone before the database is closed.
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
        // The run is what must survive the upgrade. The block closes this connection before the
        // tables are dropped through another one.
        RunLedger ledger(openHistory());
        ASSERT_TRUE(ledger.beginRun(siteRun()));
    }
    {
        PlainSql sql(historyPath());
        // The two tables that refer to announcements go before the announcements table.
        for (const char *table : {"indexnow_addresses", "indexnow_requests", "indexnow_announcements"})
            sql.rows(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        // Opening compares this number with HistorySchema::Version to find out what a file lacks,
        // so it has to be set back along with the tables.
        sql.rows(QStringLiteral("PRAGMA user_version = 3"));
    }
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    // The upgrade must add the tables around the existing run, neither losing nor repeating it.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 1);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_announcements")).toInt(), 0);
}

// Written through the history's writer thread, as a front end does: the unsent addresses are
// exactly those no final answer reached, per service.
TEST_F(AnnouncementLedgerTest, TheWriterThreadRecordsAnAnnouncementAndItsUnsentAddresses)
{
    AnnouncementStart start;
    start.source = AnnouncementSource::Sitemap;
    start.sourceName = QStringLiteral("https://example.com/sitemap.xml");
    start.addresses = 2;
    // First answers 500 and then, finally, 202, so both pages are accepted there on the second
    // attempt. Second only gives a 429 that is not final, so both pages stay unsent there.
    ASSERT_NO_FATAL_FAILURE(recordStopped(
        start, {First, Second}, {{Pages[0], QStringLiteral("2026-01-01")}, {Pages[1], {}}},
        {attempt(First, Pages, 500, false), attempt(First, Pages, 202, true), attempt(Second, Pages, 429, false)},
        {{Pages[0], QStringLiteral("2026-01-01")}}));
    auto history = openHistory();
    ASSERT_TRUE(history);
    const QSqlDatabase database = history->connection();
    // The file is new, so its first announcement has id 1.
    const auto unsent = AnnouncementQueries::unsent(database, 1);
    ASSERT_TRUE(unsent);
    ASSERT_EQ(unsent.value().size(), 2);
    EXPECT_EQ(unsent.value()[0].endpoint, Second);
    EXPECT_EQ(unsent.value()[0].address, Pages[0]);
    EXPECT_EQ(unsent.value()[1].address, Pages[1]);

    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("SELECT outcome FROM indexnow_announcements")).toString(), "stopped");
    // Every attempt has its own request row, the two unsuccessful ones included.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_requests")).toInt(), 3);
    // The 500 and the 202 are counted in the same address row.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT attempts FROM indexnow_addresses WHERE endpoint = ? AND address = ?"),
                        {First, Pages[0]})
                  .toInt(),
              2);
    // The lastmod has to be kept for an address left unsent too, not just for an accepted one.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT lastmod FROM indexnow_addresses WHERE endpoint = ? AND address = ?"),
                        {Second, Pages[0]})
                  .toString(),
              "2026-01-01");

    AnnouncementQueries::LastAcceptance lastAcceptance(database, {First, Second});
    EXPECT_TRUE(lastAcceptance.of(Pages[0]).value().isValid());
    // Asked about Second alone, the acceptance at First must not count, or the page would be taken
    // as already known to a service that never accepted it.
    AnnouncementQueries::LastAcceptance elsewhere(database, {Second});
    EXPECT_FALSE(elsewhere.of(Pages[0]).value().isValid());
}

// "Only new and changed pages" reads the last acceptances kept apart; whatever changes the rows
// (the program, or someone with sqlite3), they say what the rows say.
TEST_F(AnnouncementLedgerTest, TheLastAcceptancesFollowTheRowsWhateverChangesThem)
{
    // Opening creates the tables and triggers. From here on only plain SQL touches the file, so
    // none of the program's own code can keep the last acceptances up to date.
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    recordTwoAnnouncements(sql);
    // The changes build on each other. After the first there are three acceptances. The second
    // takes a at First back to 2026-01-01, the third takes b there back to 2026-01-09. The fourth
    // moves that time to c and leaves b with 2025-12-01. The fifth removes a at First altogether,
    // the sixth leaves only c, and the last leaves nothing.
    const QStringList changes{
        // Accepted later, in an announcement of its own.
        "UPDATE indexnow_addresses SET state = 'accepted', answered_at = '2026-02-01T00:00:03.000Z' "
        "WHERE announcement_id = 2 AND endpoint = 'https://two.example/indexnow' AND address = 'https://example.com/a'",
        // An answer taken back: the one before counts again.
        "UPDATE indexnow_addresses SET state = 'refused' "
        "WHERE announcement_id = 2 AND endpoint = 'https://one.example/indexnow' AND address = 'https://example.com/a'",
        "UPDATE indexnow_addresses SET answered_at = '2025-12-01T00:00:00.000Z' "
        "WHERE announcement_id = 2 AND endpoint = 'https://one.example/indexnow' AND address = 'https://example.com/b'",
        "UPDATE indexnow_addresses SET address = 'https://example.com/c' "
        "WHERE announcement_id = 1 AND endpoint = 'https://one.example/indexnow' AND address = 'https://example.com/b'",
        "DELETE FROM indexnow_addresses WHERE announcement_id = 1 AND address = 'https://example.com/a'",
        // A whole announcement, its rows going with it.
        "DELETE FROM indexnow_announcements WHERE id = 2",
        "DELETE FROM indexnow_announcements",
    };
    EXPECT_EQ(lastAcceptances(sql).size(), 2);
    // Checked before the first change as well, so that a difference left by the inserts is not put
    // down to an update.
    EXPECT_EQ(lastAcceptances(sql), acceptancesInRows(sql));
    // As the program's connections have it, so that an announcement's rows go with it.
    sql.rows(QStringLiteral("PRAGMA foreign_keys = ON"));
    for (const QString &change : changes) {
        SCOPED_TRACE(change.toStdString());
        sql.rows(change);
        // Compared after every single change, since a later deletion could cover up a row that an
        // earlier one left stale.
        EXPECT_EQ(lastAcceptances(sql), acceptancesInRows(sql));
    }
    EXPECT_TRUE(lastAcceptances(sql).isEmpty());
}

// An announcement the program writes joins the last acceptances only at its end, in one pass;
// until then "only new and changed pages" reads its own rows, whichever is later counting.
TEST_F(AnnouncementLedgerTest, AnAnnouncementJoinsTheLastAcceptancesAtItsEnd)
{
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    recordTwoAnnouncements(sql);
    HistoryWriter writer(historyPath(), [] {});
    const auto begun = writer.begin(
        [](const QSqlDatabase &database) { return AnnouncementLedger::begin(database, AnnouncementStart{}); });
    ASSERT_TRUE(begun) << begun.error().toStdString();
    const qint64 id = begun.value();
    // Second accepts both pages, where it had no timed acceptance before. The announcement is
    // deliberately not ended yet.
    writer.post([id](const QSqlDatabase &database) {
        return AnnouncementLedger::recordAttempt(database, id, attempt(Second, Pages, 202, true), {});
    });
    ASSERT_TRUE(writer.waitUntilIdle(std::chrono::seconds(10)));
    ASSERT_FALSE(writer.takeReports().failure);

    // The rows now hold four pairs of endpoint and address, the kept table still the two from
    // before. The difference shows that the writer's rows were held back.
    const QMap<QString, QString> before = lastAcceptances(sql);
    EXPECT_EQ(before.size(), 2);
    EXPECT_NE(before, acceptancesInRows(sql));
    // Each call opens the history again while the announcement is still running in this process,
    // so the tidying at opening must leave it alone. The answer is returned as text in the
    // column's format, empty if there was an error.
    const auto latestAt = [this](const QStringList &endpoints, const QString &address) {
        auto history = openHistory();
        AnnouncementQueries::LastAcceptance lastAcceptance(history->connection(), endpoints);
        const auto accepted = lastAcceptance.of(address);
        EXPECT_TRUE(accepted) << accepted.error().toStdString();
        return accepted ? HistoryTime::text(accepted.value()) : QString();
    };
    // The answer's time comes from the clock, so it is read from the row instead of being spelled
    // out here.
    const QString answered =
        sql.value(QStringLiteral("SELECT MAX(answered_at) FROM indexnow_addresses WHERE announcement_id = ?"), {id})
            .toString();
    // Later than announcement 2's at First, and the only one at Second.
    EXPECT_EQ(latestAt({First, Second}, Pages[1]), answered);
    EXPECT_EQ(latestAt({Second}, Pages[0]), answered);
    // Asked about First alone, the new acceptance at Second must not show through, so announcement
    // 2's time stands.
    EXPECT_EQ(latestAt({First}, Pages[0]), "2026-02-01T00:00:01.000Z");

    // No addresses were kept pending for this announcement, so its end needs neither leaveUnsent()
    // nor discard().
    writer.post([id](const QSqlDatabase &database) -> Failure {
        if (auto refused = AnnouncementLedger::end(database, id, RunOutcome::Completed))
            return refused;
        return LastAcceptances::fold(database, id);
    });
    ASSERT_TRUE(writer.waitUntilIdle(std::chrono::seconds(10)));
    ASSERT_FALSE(writer.takeReports().failure);
    EXPECT_EQ(lastAcceptances(sql), acceptancesInRows(sql));
    // a and b at First from announcement 2, and a and b at Second from this one.
    EXPECT_EQ(lastAcceptances(sql).size(), 4);
    // The flag has to change together with the fold: it tells readers and triggers that these rows
    // are now in the kept table.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT in_last_accepted FROM indexnow_announcements WHERE id = ?"), {id}).toInt(),
              1);
    // Same answer as before the fold, now out of the kept table: joining must not change what a
    // reader sees.
    EXPECT_EQ(latestAt({First, Second}, Pages[1]), answered);
    // Once in, the rows are kept by the triggers again.
    sql.rows(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Its address rows go with the announcement, and the triggers must take both acceptances at
    // Second out of the kept table again.
    sql.rows(QStringLiteral("DELETE FROM indexnow_announcements WHERE id = ?"), {id});
    EXPECT_EQ(lastAcceptances(sql), acceptancesInRows(sql));
}

// "Only new and changed pages" asks, for each address, the latest acceptance among the
// announcement's services: neighbours in the table with different times, the same address at
// two services, an answer that is not an acceptance, and an address beyond ASCII.
TEST_F(AnnouncementLedgerTest, TheLastAcceptanceIsTheLatestAmongTheServicesAsked)
{
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    sql.rows(QStringLiteral("INSERT INTO indexnow_announcements (id, started_at, outcome, front_end, source, "
                            "addresses) VALUES (1, '2026-01-01T00:00:00.000Z', 'completed', 'command line', "
                            "'addresses', 4)"));
    // Two fixed times a day apart, so that each expectation below can only be met by one of them.
    const QString early = QStringLiteral("2026-01-01T00:00:01.000Z");
    const QString late = QStringLiteral("2026-01-02T00:00:02.000Z");
    // The last three characters take two, three and four bytes in UTF-8, and the last is a
    // surrogate pair in UTF-16, so a lookup that compares the two encodings carelessly would miss
    // the row.
    const QString wide = QStringLiteral("https://example.com/\u00fc\u4e2d\U0001f600");
    // b is accepted later at First than at Second. c is refused at Second after First accepted it.
    // The wide address follows the pattern of b.
    const struct {
        QString endpoint, address, state, answeredAt;
    } rows[] = {
        {First, Pages[0], "accepted", early},  {First, Pages[1], "accepted", late},
        {Second, Pages[1], "accepted", early}, {First, "https://example.com/c", "accepted", early},
        {Second, "https://example.com/c", "refused", late}, {First, wide, "accepted", late},
        {Second, wide, "accepted", early},
    };
    for (const auto &row : rows)
        sql.rows(QStringLiteral("INSERT INTO indexnow_addresses (announcement_id, endpoint, address, state, "
                                "answered_at) VALUES (1, ?, ?, ?, ?)"),
                 {row.endpoint, row.address, row.state, row.answeredAt});

    auto history = openHistory();
    ASSERT_TRUE(history);
    // Every question gets a LastAcceptance of its own, so no answer can depend on what was asked
    // before. An address without an acceptance is no error: it gives an invalid time.
    const auto timeOf = [&history](const QStringList &endpoints, const QString &address) {
        AnnouncementQueries::LastAcceptance lastAcceptance(history->connection(), endpoints);
        const auto accepted = lastAcceptance.of(address);
        EXPECT_TRUE(accepted) << accepted.error().toStdString();
        return accepted ? accepted.value() : QDateTime();
    };
    const QDateTime earlyTime = HistoryTime::fromText(early);
    const QDateTime lateTime = HistoryTime::fromText(late);
    EXPECT_EQ(timeOf({First, Second}, Pages[0]), earlyTime);
    EXPECT_EQ(timeOf({First, Second}, Pages[1]), lateTime);
    EXPECT_EQ(timeOf({Second}, Pages[1]), earlyTime);
    // The refusal at Second is later but does not count, so the early acceptance at First stands.
    EXPECT_EQ(timeOf({First, Second}, QStringLiteral("https://example.com/c")), earlyTime);
    // Second has only refused c, which counts as never accepted.
    EXPECT_FALSE(timeOf({Second}, QStringLiteral("https://example.com/c")).isValid());
    EXPECT_EQ(timeOf({First, Second}, wide), lateTime);
    EXPECT_EQ(timeOf({Second}, wide), earlyTime);
    // An address that is in no row at all must give an invalid time, not the time of a neighbour
    // in the table.
    EXPECT_FALSE(timeOf({First, Second}, QStringLiteral("https://example.com/never")).isValid());
}

// A file of the version before keeps what it knows: the last acceptances come from its rows,
// and the two indexes that kept them before are gone.
TEST_F(AnnouncementLedgerTest, AVersion4FileGainsItsLastAcceptancesInPlace)
{
    // Creates a file of the current version, which the block below then turns back into one of
    // version 4.
    ASSERT_TRUE(openHistory());
    {
        const PlainSql sql(historyPath());
        for (const char *statement : {
                 "DROP TABLE indexnow_last_accepted",
                 "CREATE INDEX indexnow_accepted ON indexnow_addresses(address, endpoint, answered_at) "
                 "WHERE state = 'accepted'",
                 "CREATE INDEX indexnow_unsent ON indexnow_addresses(announcement_id, endpoint) WHERE state = 'unsent'",
             })
            sql.rows(QString::fromLatin1(statement));
        // The triggers have to go before the rows are inserted: one that writes to the dropped
        // table would make the insert fail.
        for (const QVariantMap &trigger :
             sql.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'trigger'")))
            sql.rows(QStringLiteral("DROP TRIGGER %1").arg(trigger.value("name").toString()));
        recordTwoAnnouncements(sql);
        // Set last. The next opening sees 4 and has to build the last acceptances from rows that
        // no trigger ever saw.
        sql.rows(QStringLiteral("PRAGMA user_version = 4"));
    }
    auto history = openHistory();
    ASSERT_TRUE(history);
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    EXPECT_EQ(lastAcceptances(sql), acceptancesInRows(sql));
    EXPECT_EQ(lastAcceptances(sql).size(), 2);
    // Looked up by name, because a leftover index would change no result and so would not be
    // noticed otherwise.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE name IN "
                                       "('indexnow_accepted', 'indexnow_unsent')"))
                  .toInt(),
              0);

    AnnouncementQueries::LastAcceptance lastAcceptance(history->connection(), {First, Second});
    // b was accepted at First on January 9 and February 1, and the upgrade must pick the later
    // one.
    EXPECT_EQ(lastAcceptance.of(Pages[1]).value(),
              QDateTime::fromString("2026-02-01T00:00:01.000Z", Qt::ISODateWithMs));
    AnnouncementQueries::LastAcceptance elsewhere(history->connection(), {Second});
    // Second accepted b without a time and failed it later, so the upgrade must not make an
    // acceptance out of either row.
    EXPECT_FALSE(elsewhere.of(Pages[1]).value().isValid());
}

// An announcement keeps its addresses to send apart until answers come; whatever bytes an
// address holds, its row comes back as it went in, answered or left unsent at the end.
TEST_F(AnnouncementLedgerTest, PendingAddressesBecomeRowsAsTheyWentIn)
{
    // Kept addresses are stored as JSON, where quotes, backslashes and control characters have to
    // be escaped. The fourth address adds characters of two, three and four bytes. Some have a
    // lastmod and some have none.
    const QList<AnnouncementLedger::Address> listed{
        {QStringLiteral("https://example.com/\"quoted\""), QStringLiteral("2026-01-01")},
        {QStringLiteral("https://example.com/back\\slash"), {}},
        {QString::fromUtf8("https://example.com/\x01\x1f\tcontrol"), QStringLiteral("2026-01-02")},
        {QString::fromUtf8("https://example.com/\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80"), QStringLiteral("2026-01-03")},
        {QStringLiteral("https://example.com/plain"), {}},
    };
    QHash<QString, QString> lastmods;
    QStringList answered;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        lastmods.insert(listed[i].address, listed[i].lastmod);
        // Entries 0, 2 and 4 are answered and 1 and 3 are not, so rows made from an answer and
        // rows made from the kept list are both checked.
        if (i % 2 == 0)
            answered.append(listed[i].address);
    }
    AnnouncementStart start;
    start.addresses = listed.size();
    ASSERT_NO_FATAL_FAILURE(recordStopped(start, {First}, listed, {attempt(First, answered, 202, true)}, lastmods));
    const PlainSql sql(historyPath());
    // Each address maps to its state and lastmod, as in "accepted 2026-01-01". A missing lastmod
    // reads as an empty text on both sides, so the plain address gives "accepted " with the blank
    // at its end.
    QMap<QString, QString> rows;
    for (const QVariantMap &row : sql.rows(QStringLiteral("SELECT * FROM indexnow_addresses")))
        rows.insert(row.value("address").toString(),
                    row.value("state").toString() + ' ' + row.value("lastmod").toString());
    QMap<QString, QString> expected;
    for (const AnnouncementLedger::Address &address : listed)
        expected.insert(address.address,
                        (answered.contains(address.address) ? QStringLiteral("accepted ") : QStringLiteral("unsent "))
                            + address.lastmod);
    EXPECT_EQ(rows, expected);
    // Once the announcement has ended and its rows are written, nothing of the kept list may
    // remain.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_pending")).toInt(), 0);
}

// After its end is written, an announcement's kept addresses go and its acceptances join the
// last acceptances; a process that died in between leaves both to whoever opens the history
// next, who must not touch a live one's.
TEST_F(AnnouncementLedgerTest, AnEndedAnnouncementIsTidiedAtTheNextOpening)
{
    ASSERT_TRUE(openHistory());
    {
        const PlainSql sql(historyPath());
        // The start time goes with the process id because a system may give the same id to a later
        // process. Together they mark announcement 2 as belonging to a live one, while
        // announcement 1 has ended and names no process.
        const qint64 alive = ProcessIdentity::currentId();
        sql.rows(QStringLiteral("INSERT INTO indexnow_announcements (id, started_at, outcome, front_end, source, "
                                "addresses, process_id, process_start, in_last_accepted) "
                                "VALUES (1, '2026-01-01T00:00:00.000Z', 'completed', 'window', 'file', 2, NULL, NULL, 0), "
                                "(2, '2026-01-02T00:00:00.000Z', 'running', 'window', 'file', 2, ?, ?, 0)"),
                 {alive, ProcessIdentity::startOf(alive)});
        // Endpoints are a JSON array, addresses an array of pairs of address and lastmod, with
        // null where there is none.
        sql.rows(QStringLiteral("INSERT INTO indexnow_pending (announcement_id, part, endpoints, addresses) VALUES "
                                "(1, 0, '[\"https://one.example/indexnow\"]', '[[\"https://example.com/a\", null]]'), "
                                "(2, 0, '[\"https://one.example/indexnow\"]', '[[\"https://example.com/b\", null]]')"));
        sql.rows(QStringLiteral("INSERT INTO indexnow_addresses (announcement_id, endpoint, address, state, "
                                "answered_at) VALUES (1, ?, ?, 'accepted', '2026-01-01T00:00:01.000Z'), "
                                "(2, ?, ?, 'accepted', '2026-01-02T00:00:01.000Z')"),
                 {First, Pages[0], First, Pages[1]});
        // Both announcements have an accepted row, but with in_last_accepted at 0 the triggers
        // must not take them in.
        EXPECT_TRUE(lastAcceptances(sql).isEmpty());
    }
    // This opening does the tidying: announcement 1 is folded in and loses its kept addresses,
    // announcement 2 stays as it is.
    ASSERT_TRUE(openHistory());
    const PlainSql sql(historyPath());
    // group_concat lists every row left, so "2" alone also shows that announcement 1's kept
    // addresses are gone.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT group_concat(announcement_id) FROM indexnow_pending")).toString(), "2");
    // A running announcement is not to be closed as abandoned while its process is alive.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT outcome FROM indexnow_announcements WHERE id = 2")).toString(),
              "running");
    EXPECT_EQ(lastAcceptances(sql), (QMap<QString, QString>{{First + ' ' + Pages[0], "2026-01-01T00:00:01.000Z"}}));
    // The inner ORDER BY puts announcement 1 first, so "1,0" reads as joined and not yet joined.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT group_concat(in_last_accepted) FROM "
                                       "(SELECT in_last_accepted FROM indexnow_announcements ORDER BY id)")).toString(),
              "1,0");
    // The ended one's rows were written with its end; nothing is made up from what it kept.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_addresses")).toInt(), 2);
}

} // namespace
