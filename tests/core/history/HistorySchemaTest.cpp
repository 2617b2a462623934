/*
 * Compares the structure of the history file, as SQLite itself describes it, with the expected
 * text, for a new file and for files of earlier versions. The upgrade tests share one path:
 * openHistory makes a current file, plain SQL takes away what a later version added and sets
 * user_version back, and a second openHistory has to bring the file forward again. They then check
 * the structure, the version number and what became of the rows already there. Scopes around the
 * plain SQL end its connection before the history is opened again.
 */
#include "support/HistoryFixture.h"

#include "core/history/HistorySchema.h"
#include "core/history/RunLedger.h"

#include "support/PlainSql.h"

#include <QStringList>

namespace {

// Turns a table's structure into lines of text, so that a whole table can be compared in one step
// and a failed test prints the column that differs.
class HistorySchemaTest : public HistoryFixture
{
protected:
    // Each column as PRAGMA table_info gives it: name, type, NOT NULL, default, place in the key.
    QStringList columnsOf(const QString &table) const
    {
        const PlainSql sql(historyPath());
        QStringList columns;
        for (const QVariantMap &column : sql.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            // For example, "outcome TEXT 1 'running' 0" is a NOT NULL text column with a default
            // and outside the key. SQLite gives the default as SQL text, so quotes stay, and a
            // dash marks a column without one, which keeps it apart from a default of 0. The last
            // number is the place in the primary key, counted from 1: in targets, run_id has 1 and
            // position 2.
            columns.append(QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(column.value("name").toString(), column.value("type").toString(),
                                    column.value("notnull").toString(),
                                    column.value("dflt_value").isNull() ? QStringLiteral("-")
                                                                        : column.value("dflt_value").toString(),
                                    column.value("pk").toString()));
        }
        return columns;
    }
};

// The tables are declared once, in column tables; people and scripts read the file with
// sqlite3, so what those declarations make must stay what earlier versions made.
const QStringList RunsColumns{
    "id INTEGER 0 - 1",
    "started_at TEXT 1 - 0",
    "ended_at TEXT 0 - 0",
    "outcome TEXT 1 'running' 0",
    "front_end TEXT 1 - 0",
    "kind TEXT 1 - 0",
    "parent_run INTEGER 0 - 0",
    "title TEXT 1 - 0",
    "url TEXT 1 - 0",
    "email TEXT 1 - 0",
    "category TEXT 1 - 0",
    "description TEXT 1 - 0",
    "database_sha256 TEXT 0 - 0",
    "pages INTEGER 1 - 0",
    "accepted INTEGER 1 0 0",
    "refused INTEGER 1 0 0",
    "failed INTEGER 1 0 0",
    "search_engines_status INTEGER 0 - 0",
    "search_engines_error TEXT 0 - 0",
    "indexnow_status INTEGER 0 - 0",
    "indexnow_error TEXT 0 - 0",
    "process_id INTEGER 0 - 0",
    "process_start TEXT 0 - 0",
    "unrecorded_targets INTEGER 1 0 0",
};

TEST_F(HistorySchemaTest, ANewFileHasTheTablesEarlierVersionsMade)
{
    ASSERT_TRUE(openHistory());
    EXPECT_EQ(columnsOf("runs"), RunsColumns);
    // Only the run, the position and the address are required. The state, the times and the answer
    // may be NULL, so a row can be stored without them.
    EXPECT_EQ(columnsOf("targets"), (QStringList{
                                        "run_id INTEGER 1 - 1",
                                        "position INTEGER 1 - 2",
                                        "address TEXT 1 - 0",
                                        "state INTEGER 0 - 0",
                                        "http_status INTEGER 0 - 0",
                                        "error TEXT 0 - 0",
                                        "started_at TEXT 0 - 0",
                                        "name_lookup_ms REAL 0 - 0",
                                        "connect_ms REAL 0 - 0",
                                        "tls_ms REAL 0 - 0",
                                        "first_byte_ms REAL 0 - 0",
                                        "total_ms REAL 0 - 0",
                                        "bytes_received INTEGER 0 - 0",
                                        "answer_excerpt TEXT 0 - 0",
                                        "accepted_earlier_at TEXT 0 - 0",
                                    }));
    EXPECT_EQ(columnsOf("database_versions"), (QStringList{
                                                  "id INTEGER 0 - 1",
                                                  "sha256 TEXT 1 - 0",
                                                  "saved_at TEXT 1 - 0",
                                                  "source TEXT 1 - 0",
                                                  "pages INTEGER 1 - 0",
                                                  "web_addresses INTEGER 1 - 0",
                                                  "parent INTEGER 0 - 0",
                                                  "added INTEGER 1 - 0",
                                                  "removed INTEGER 1 - 0",
                                                  "became_live_at TEXT 0 - 0",
                                              }));

    // The checks are part of the declarations too.
    {
        // A connection of its own, under its own name, lets the test see the result of each exec
        // directly.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("checks"));
        database.setDatabaseName(historyPath());
        ASSERT_TRUE(database.open());
        for (const QString &refused : {
                 // Each statement carries one value outside the allowed set: the outcome 'lost',
                 // the position 0, the state 13 and the source 'stolen'. The two targets rows
                 // differ so that one tries the position and the other the state. Run 1 does not
                 // exist, but SQLite does not enforce foreign keys unless a connection turns them
                 // on, so that is not what refuses them.
                 QStringLiteral("INSERT INTO runs (started_at, outcome, front_end, kind, title, url, email, category, "
                                "description, pages) VALUES ('t', 'lost', 'window', 'all', '', '', '', '', '', 1)"),
                 QStringLiteral("INSERT INTO targets (run_id, position, address, state) VALUES (1, 0, 'a', 12)"),
                 QStringLiteral("INSERT INTO targets (run_id, position, address, state) VALUES (1, 1, 'a', 13)"),
                 QStringLiteral("INSERT INTO database_versions (sha256, saved_at, source, pages, web_addresses, "
                                "added, removed) VALUES ('x', 't', 'stolen', 0, 0, 0, 0)"),
             }) {
            QSqlQuery insert(database);
            EXPECT_FALSE(insert.exec(refused)) << refused.toStdString();
        }
        database.close();
    }
    // Qt wants a connection removed only when no database or query object still uses it, so this
    // stands after the block that holds them.
    QSqlDatabase::removeDatabase(QStringLiteral("checks"));
}

// A file from before version 3 gains the runs' unrecorded_targets column where a new file has
// it, and keeps its runs.
TEST_F(HistorySchemaTest, AVersion2FileGainsTheColumnItLacks)
{
    {
        // The inner scope lets go of the ledger before the table beneath it is altered.
        RunLedger ledger(openHistory());
        ASSERT_TRUE(ledger.beginRun(siteRun()));
    }
    {
        const PlainSql sql(historyPath());
        sql.rows(QStringLiteral("ALTER TABLE runs DROP COLUMN unrecorded_targets"));
        // Only the change of version 3 is undone, while the number goes back to 2. The opening
        // therefore also passes the later versions with their columns and tables already present,
        // and must not fail on them.
        sql.rows(QStringLiteral("PRAGMA user_version = 2"));
    }
    ASSERT_TRUE(openHistory());
    // SQLite adds a new column at the end of a table, and unrecorded_targets is the last of
    // RunsColumns, so the upgraded file can be held against the same list as a new one.
    EXPECT_EQ(columnsOf("runs"), RunsColumns);
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    // The column is NOT NULL, so the run stored before it existed needs a value, and reads the
    // default 0.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT unrecorded_targets FROM runs")).toInt(), 0);
}

// A file from before version 4 gains the targets' accepted_earlier_at column, and its targets
// read as before.
TEST_F(HistorySchemaTest, AVersion3FileGainsTheSkippedPagesColumn)
{
    {
        RunLedger ledger(openHistory());
        const auto runId = ledger.beginRun(siteRun());
        ASSERT_TRUE(runId);
        ASSERT_EQ(ledger.appendTargets(*runId, {completed(1, 404)}), std::nullopt);
    }
    {
        const PlainSql sql(historyPath());
        // SQLite refuses to drop a column that an index still names, so the index has to go first.
        sql.rows(QStringLiteral("DROP INDEX targets_not_accepted"));
        sql.rows(QStringLiteral("ALTER TABLE targets DROP COLUMN accepted_earlier_at"));
        sql.rows(QStringLiteral("PRAGMA user_version = 3"));
    }
    ASSERT_TRUE(openHistory());
    // The new column has to be the last one, as in a new file; the full list is compared in the
    // test of a new file.
    EXPECT_EQ(columnsOf("targets").constLast(), "accepted_earlier_at TEXT 0 - 0");
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    // The column has no default, so the target from before the upgrade reads NULL, not an empty
    // text or an invented time.
    EXPECT_TRUE(sql.value(QStringLiteral("SELECT accepted_earlier_at FROM targets")).isNull());
}

// A file from before version 5 keeps its IndexNow announcements, now of channel 'indexnow',
// and its requests gain an empty message.
TEST_F(HistorySchemaTest, AVersion4FileGainsTheAnnouncementChannels)
{
    ASSERT_TRUE(openHistory());
    {
        const PlainSql sql(historyPath());
        sql.rows(QStringLiteral("INSERT INTO indexnow_announcements (started_at, front_end, source, addresses) "
                                "VALUES ('2026-01-01T00:00:00.000Z', 'window', 'addresses', 1)"));
        // This is the first announcement in a new file, so its id is 1 and the request can name it
        // directly.
        sql.rows(QStringLiteral("INSERT INTO indexnow_requests (announcement_id, endpoint, host, addresses, attempt, "
                                "http_status, started_at) VALUES (1, 'e', 'h', 1, 1, 202, 't')"));
        // The announcement took the default channel when it was inserted, but dropping the column
        // throws that value away. What is read after the upgrade therefore comes from the upgrade.
        sql.rows(QStringLiteral("ALTER TABLE indexnow_announcements DROP COLUMN channel"));
        sql.rows(QStringLiteral("ALTER TABLE indexnow_requests DROP COLUMN message"));
        sql.rows(QStringLiteral("PRAGMA user_version = 4"));
    }
    ASSERT_TRUE(openHistory());
    EXPECT_EQ(columnsOf("indexnow_announcements").constLast(), "channel TEXT 1 'indexnow' 0");
    EXPECT_EQ(columnsOf("indexnow_requests").constLast(), "message TEXT 0 - 0");
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT channel FROM indexnow_announcements")).toString(), "indexnow");
    // The status stored before the upgrade must come back unchanged, which shows that the request
    // was kept and not made anew.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT http_status FROM indexnow_requests")).toInt(), 202);
}

// A file from before version 6 gains the table that holds what a running announcement has
// still to send, and keeps its rows.
TEST_F(HistorySchemaTest, AVersion5FileGainsThePendingAddresses)
{
    ASSERT_TRUE(openHistory());
    {
        const PlainSql sql(historyPath());
        sql.rows(QStringLiteral("INSERT INTO indexnow_announcements (started_at, front_end, source, addresses) "
                                "VALUES ('2026-01-01T00:00:00.000Z', 'window', 'addresses', 1)"));
        // The whole table is new in version 6, so it is dropped entirely and all its columns are
        // compared afterwards.
        sql.rows(QStringLiteral("DROP TABLE indexnow_pending"));
        sql.rows(QStringLiteral("PRAGMA user_version = 5"));
    }
    ASSERT_TRUE(openHistory());
    // The key is the announcement and the part together, so one announcement can have several
    // parts waiting, each with its endpoints and addresses.
    EXPECT_EQ(columnsOf("indexnow_pending"), (QStringList{"announcement_id INTEGER 1 - 1", "part INTEGER 1 - 2",
                                                          "endpoints TEXT 1 - 0", "addresses TEXT 1 - 0"}));
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_announcements")).toInt(), 1);
}

// A file from before version 7 noted each accepted row in the last acceptances as it was
// written. Its announcements are all in them; its triggers are made anew, so that the rows of
// an announcement being written wait for its end.
TEST_F(HistorySchemaTest, AVersion6FileLetsAnnouncementsJoinTheLastAcceptancesAtTheirEnd)
{
    ASSERT_TRUE(openHistory());
    {
        const PlainSql sql(historyPath());
        // The body shared by both old triggers, which differ only in the event that fires them. It
        // keeps the latest acceptance for each endpoint and address: with 10:00 stored, an answer
        // at 09:00 changes nothing and one at 11:00 replaces it. Times in this fixed text form
        // sort in time order. It does not look at the announcement, which is how version 6
        // differs.
        const QString note = QStringLiteral(
            "WHEN NEW.state = 'accepted' AND NEW.answered_at IS NOT NULL BEGIN "
            "INSERT INTO indexnow_last_accepted (endpoint, address, answered_at) "
            "VALUES (NEW.endpoint, NEW.address, NEW.answered_at) ON CONFLICT (endpoint, address) "
            "DO UPDATE SET answered_at = excluded.answered_at WHERE excluded.answered_at > answered_at; END");
        // The current triggers go before the column, because SQLite refuses to drop a column that
        // a trigger still names.
        sql.rows(QStringLiteral("DROP TRIGGER indexnow_accepted_added"));
        sql.rows(QStringLiteral("DROP TRIGGER indexnow_accepted_answered"));
        sql.rows(QStringLiteral("ALTER TABLE indexnow_announcements DROP COLUMN in_last_accepted"));
        sql.rows(QStringLiteral("CREATE TRIGGER indexnow_accepted_added AFTER INSERT ON indexnow_addresses ") + note);
        sql.rows(QStringLiteral("CREATE TRIGGER indexnow_accepted_answered AFTER UPDATE OF state, answered_at, "
                                "endpoint, address ON indexnow_addresses ")
                 + note);
        // The id is given, so that an address can be added to this same announcement after the
        // upgrade.
        sql.rows(QStringLiteral("INSERT INTO indexnow_announcements (id, started_at, front_end, source, addresses) "
                                "VALUES (1, '2026-01-01T00:00:00.000Z', 'window', 'addresses', 1)"));
        sql.rows(QStringLiteral("PRAGMA user_version = 6"));
    }
    ASSERT_TRUE(openHistory());
    EXPECT_EQ(columnsOf("indexnow_announcements").constLast(), "in_last_accepted INTEGER 1 1 0");
    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    // An announcement from before the upgrade must read 1, which marks its rows as belonging in
    // the last acceptances.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT in_last_accepted FROM indexnow_announcements")).toInt(), 1);
    // Both addresses use this one statement, with the same endpoint, state and time, so only the
    // announcement's in_last_accepted can decide which of them is noted.
    const QString row = QStringLiteral("INSERT INTO indexnow_addresses (announcement_id, endpoint, address, state, "
                                       "answered_at) VALUES (?, 'e', ?, 'accepted', '2026-01-01T00:00:01.000Z')");
    sql.rows(row, {1, QStringLiteral("https://example.com/in")});
    // Announcement 2 is stored with 0, as one still being written. The new trigger has to leave
    // its accepted row out.
    sql.rows(QStringLiteral("INSERT INTO indexnow_announcements (id, started_at, front_end, source, addresses, "
                            "in_last_accepted) VALUES (2, '2026-01-02T00:00:00.000Z', 'window', 'addresses', 1, 0)"));
    sql.rows(row, {2, QStringLiteral("https://example.com/at-its-end")});
    // group_concat joins all noted addresses with commas, so a second one would lengthen the text
    // and fail the comparison. With the old triggers still in place both addresses would be here.
    EXPECT_EQ(sql.value(QStringLiteral("SELECT group_concat(address) FROM indexnow_last_accepted")).toString(),
              "https://example.com/in");
}

} // namespace
