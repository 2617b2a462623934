/*
 * Writes runs and their targets through RunLedger into a history file and checks what comes back.
 * The first test reads the tables with PlainSql, which pins column names, NULLs and text formats;
 * later ones mostly read through a RunHistory built on the same history object as the ledger. A
 * run is begun first, its id then goes into appendTargets, and endRun follows where the test needs
 * a finished run. The expected counts follow from the states and statuses given to the targets, so
 * changing one of those changes the numbers checked further down.
 */
#include "support/HistoryFixture.h"
#include "support/PlainSql.h"

#include "core/history/HistoryTime.h"
#include "core/history/RunHistory.h"
#include "core/history/RunLedger.h"

#include "core/history/HistorySchema.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

using Verdicts = QList<TargetVerdict>;

// Adds nothing to the fixture: TEST_F takes the suite's name from the class, which keeps these
// tests apart from the other suites built on HistoryFixture.
class RunLedgerTest : public HistoryFixture
{
};

// The four ways a target ends that the History window tells apart.
QList<TargetRecord> fourTargets(const QDateTime &start)
{
    // State 12 with a status from 200 to 299 makes the accepted case. The timings are fractions
    // that a double holds exactly, so no rounding can blur the comparisons.
    TargetRecord accepted;
    accepted.position = 1;
    accepted.address = QStringLiteral("http://ffa1.example/add.cgi");
    accepted.state = 12;
    accepted.httpStatus = 200;
    accepted.startedAt = start;
    accepted.nameLookupMs = 0.125;
    accepted.connectMs = 0.5;
    accepted.tlsMs = 1.75;
    accepted.firstByteMs = 12.5;
    accepted.totalMs = 13.0;
    accepted.bytesReceived = 2048;
    // The text before the filler takes 23 bytes in UTF-8 (17 for the ASCII start, 6 for the
    // accented word and its space), so the input is 2023 bytes long. Cut at 1024 bytes, it keeps
    // 1001 of the 2000 filler letters. The cut falls among one-byte letters, not inside an
    // accented one.
    accepted.answerExcerpt = TargetRecord::excerptOf(QByteArray("<html>Thank you, \xc3\xa9t\xc3\xa9 ")
                                                     + QByteArray(2000, 'x'));

    // Starts as a copy, so state 12 and the timings not changed below stay as in the accepted
    // target; the 13.0 ms total is expected again for this row. The 404 alone turns the verdict
    // into refused.
    TargetRecord refused = accepted;
    refused.position = 2;
    refused.address = QStringLiteral("http://ffa2.example/add.cgi");
    refused.httpStatus = 404;
    // An unset timing must come back as NULL, not as 0, which would read as a measured time.
    refused.tlsMs.reset();
    refused.answerExcerpt = QStringLiteral("Not Found");
    refused.startedAt = start.addMSecs(20);

    // Built afresh rather than copied, so that the HTTP status, the TLS and first-byte times and
    // the excerpt stay unset. State 11 makes it a failure.
    TargetRecord reset;
    reset.position = 3;
    reset.address = QStringLiteral("http://ffa3.example/add.cgi");
    reset.state = 11;
    reset.error = QStringLiteral("Connection reset by peer");
    reset.startedAt = start.addMSecs(40);
    reset.nameLookupMs = 0.25;
    reset.connectMs = 0.75;
    reset.totalMs = 1.0;
    // Zero bytes is a known amount and differs from the timeout below, which leaves the field
    // unset and must read back as NULL.
    reset.bytesReceived = 0;

    // No connect time either: this target got as far as the name lookup, and the missing steps
    // must be NULL in its row.
    TargetRecord timeout;
    timeout.position = 4;
    timeout.address = QStringLiteral("http://ffa4.example/add.cgi");
    timeout.state = 11;
    timeout.error = QStringLiteral("Timeout was reached");
    timeout.startedAt = start.addMSecs(60);
    timeout.nameLookupMs = 0.25;
    timeout.totalMs = 30000.0;
    return {accepted, refused, reset, timeout};
}

TEST_F(RunLedgerTest, ARunsRowsReadBackExactlyThroughPlainSql)
{
    // A fixed start with 345 milliseconds lets the test spell out the stored texts: the offsets of
    // 0, 20, 40 and 60 ms give .345, .365, .385 and .405.
    const QDateTime start = QDateTime(QDate(2026, 5, 1), QTime(9, 30, 12, 345), Qt::UTC);
    {
        // The block ends the ledger's life before the tables are read, so the checks rest on what
        // is in the file and not on anything the ledger still holds.
        RunLedger ledger(openHistory());
        const auto runId = ledger.beginRun(siteRun());
        ASSERT_TRUE(runId) << runId.error().toStdString();
        const QList<TargetRecord> targets = fourTargets(start);
        // Two batches on purpose: the first brings one accepted and one refused target, the second
        // two failed ones. The counts of 1, 1 and 2 checked below come out right only if
        // appendTargets adds to the run's earlier counts instead of replacing them.
        ASSERT_EQ(ledger.appendTargets(*runId, targets.mid(0, 2)), std::nullopt);
        ASSERT_EQ(ledger.appendTargets(*runId, targets.mid(2)), std::nullopt);
        ASSERT_EQ(ledger.endRun(*runId, RunOutcome::Completed), std::nullopt);
        // Comes after endRun, because the search engines' answer may arrive when the run is
        // already over. The empty error text must be stored as NULL.
        ASSERT_EQ(ledger.recordSearchEngines(*runId, 200, QString()), std::nullopt);
    }

    const PlainSql sql(historyPath());
    const QList<QVariantMap> runs = sql.rows(QStringLiteral("SELECT * FROM runs"));
    ASSERT_EQ(runs.size(), 1);
    const QVariantMap &run = runs.constFirst();
    EXPECT_EQ(run.value("outcome").toString(), "completed");
    EXPECT_EQ(run.value("front_end").toString(), "window");
    EXPECT_EQ(run.value("kind").toString(), "all");
    EXPECT_TRUE(run.value("parent_run").isNull());
    EXPECT_EQ(run.value("title").toString(), "Tea Garden");
    EXPECT_EQ(run.value("url").toString(), "http://tea.example/");
    EXPECT_EQ(run.value("email").toString(), "owner@tea.example");
    EXPECT_EQ(run.value("category").toString(), "Shopping");
    EXPECT_EQ(run.value("description").toString(), "Green and black teas");
    EXPECT_EQ(
        run.value("database_sha256").toString(),
        // sha256 of "http://a.example/ffa\r\n"
        QString::fromLatin1(QCryptographicHash::hash("http://a.example/ffa\r\n", QCryptographicHash::Sha256).toHex()));
    // A SHA-256 digest has 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(run.value("database_sha256").toString().size(), 64);
    EXPECT_EQ(run.value("pages").toInt(), 4);
    EXPECT_EQ(run.value("accepted").toInt(), 1);
    EXPECT_EQ(run.value("refused").toInt(), 1);
    EXPECT_EQ(run.value("failed").toInt(), 2);
    EXPECT_EQ(run.value("search_engines_status").toInt(), 200);
    EXPECT_TRUE(run.value("search_engines_error").isNull());
    EXPECT_TRUE(run.value("indexnow_status").isNull());
    // Both times are UTC ISO 8601 text, and the run ended after it started.
    const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    // The pattern is anchored at both ends and wants exactly three digits of milliseconds and a
    // closing Z. This fixed width is what makes comparing the times as text, below, the same as
    // comparing them as times.
    EXPECT_TRUE(iso.match(run.value("started_at").toString()).hasMatch())
        << run.value("started_at").toString().toStdString();
    EXPECT_TRUE(iso.match(run.value("ended_at").toString()).hasMatch())
        << run.value("ended_at").toString().toStdString();
    // Equality is allowed, since a run this short can start and end within one millisecond.
    EXPECT_LE(run.value("started_at").toString(), run.value("ended_at").toString());

    const QList<QVariantMap> rows = sql.rows(QStringLiteral("SELECT * FROM targets ORDER BY position"));
    ASSERT_EQ(rows.size(), 4);
    // What differs from row to row. A default QVariant stands for NULL in the columns that may
    // lack a value.
    struct Expected {
        int state;
        QVariant status;
        QVariant error;
        QString startedAt;
        QVariant tls;
        QVariant total;
    };
    const Expected expected[] = {
        {12, 200, QVariant(), "2026-05-01T09:30:12.345Z", 1.75, 13.0},
        {12, 404, QVariant(), "2026-05-01T09:30:12.365Z", QVariant(), 13.0},
        {11, QVariant(), "Connection reset by peer", "2026-05-01T09:30:12.385Z", QVariant(), 1.0},
        {11, QVariant(), "Timeout was reached", "2026-05-01T09:30:12.405Z", QVariant(), 30000.0},
    };
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const QVariantMap &row = rows.at(index);
        EXPECT_EQ(row.value("run_id"), run.value("id"));
        EXPECT_EQ(row.value("position").toInt(), index + 1);
        EXPECT_EQ(row.value("address").toString(), QStringLiteral("http://ffa%1.example/add.cgi").arg(index + 1));
        EXPECT_EQ(row.value("state").toInt(), expected[index].state);
        // NULL and value are checked apart because toInt() on a null QVariant gives 0: the value
        // check alone would let a stored 0 pass for a missing status. The error and the TLS time
        // are checked in pairs for the same reason.
        EXPECT_EQ(row.value("http_status").isNull(), expected[index].status.isNull());
        EXPECT_EQ(row.value("http_status").toInt(), expected[index].status.toInt());
        EXPECT_EQ(row.value("error").isNull(), expected[index].error.isNull());
        EXPECT_EQ(row.value("error").toString(), expected[index].error.toString());
        EXPECT_EQ(row.value("started_at").toString(), expected[index].startedAt);
        EXPECT_EQ(row.value("tls_ms").isNull(), expected[index].tls.isNull());
        EXPECT_DOUBLE_EQ(row.value("tls_ms").toDouble(), expected[index].tls.toDouble());
        EXPECT_DOUBLE_EQ(row.value("total_ms").toDouble(), expected[index].total.toDouble());
    }
    EXPECT_DOUBLE_EQ(rows.at(0).value("name_lookup_ms").toDouble(), 0.125);
    EXPECT_DOUBLE_EQ(rows.at(0).value("connect_ms").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(rows.at(0).value("first_byte_ms").toDouble(), 12.5);
    EXPECT_EQ(rows.at(0).value("bytes_received").toInt(), 2048);
    EXPECT_TRUE(rows.at(3).value("bytes_received").isNull());
    EXPECT_TRUE(rows.at(3).value("connect_ms").isNull());
    // The excerpt is the answer's first KiB, decoded: 1024 bytes of which two characters took
    // two bytes each.
    const QString excerpt = rows.at(0).value("answer_excerpt").toString();
    EXPECT_TRUE(excerpt.startsWith(QStringLiteral("<html>Thank you, \u00e9t\u00e9 xxx")));
    EXPECT_EQ(excerpt.toUtf8().size(), 1024);
    EXPECT_EQ(rows.at(1).value("answer_excerpt").toString(), "Not Found");
    EXPECT_TRUE(rows.at(2).value("answer_excerpt").isNull());
}

TEST_F(RunLedgerTest, TheReadingSideGivesBackWhatWasRecorded)
{
    // The ledger and the reader share this one history, so the reader must see the rows while the
    // run is still open.
    auto history = openHistory();
    RunLedger ledger(history);
    const auto runId = ledger.beginRun(siteRun());
    ASSERT_TRUE(runId);
    // The current time has millisecond precision, just as the stored text does, so the times read
    // back can be compared for equality.
    const QList<TargetRecord> targets = fourTargets(QDateTime::currentDateTimeUtc());
    ASSERT_EQ(ledger.appendTargets(*runId, targets), std::nullopt);
    // The opposite of the first test's pair: no status but an error, as when no answer came at
    // all.
    ASSERT_EQ(ledger.recordSearchEngines(*runId, std::nullopt, QStringLiteral("Couldn't connect to server")),
              std::nullopt);

    const RunHistory reader(history);
    const auto run = reader.run(*runId);
    // Two things can be missing here: the outer result is empty when the reading failed, the inner
    // optional when there is no run with that id. Both must hold before the fields are used.
    ASSERT_TRUE(run && run->has_value());
    // endRun was not called, so the run must still read as running and have no end time.
    EXPECT_EQ((*run)->outcome, RunOutcome::Running);
    EXPECT_FALSE((*run)->endedAt.has_value());
    EXPECT_EQ((*run)->start.url, "http://tea.example/");
    EXPECT_EQ((*run)->tried(), 4);
    EXPECT_FALSE((*run)->searchEnginesStatus.has_value());
    EXPECT_EQ((*run)->searchEnginesError, "Couldn't connect to server");

    const auto read = reader.targets(*runId, {});
    ASSERT_TRUE(read) << read.error().toStdString();
    ASSERT_EQ(read->size(), 4);
    for (qsizetype index = 0; index < 4; ++index) {
        const TargetRecord &got = read->at(index);
        const TargetRecord &want = targets.at(index);
        SCOPED_TRACE(index);
        EXPECT_EQ(got.position, want.position);
        EXPECT_EQ(got.address, want.address);
        EXPECT_EQ(got.state, want.state);
        EXPECT_EQ(got.httpStatus, want.httpStatus);
        EXPECT_EQ(got.error, want.error);
        EXPECT_EQ(got.startedAt, want.startedAt);
        EXPECT_EQ(got.nameLookupMs, want.nameLookupMs);
        EXPECT_EQ(got.connectMs, want.connectMs);
        EXPECT_EQ(got.tlsMs, want.tlsMs);
        EXPECT_EQ(got.firstByteMs, want.firstByteMs);
        EXPECT_EQ(got.totalMs, want.totalMs);
        EXPECT_EQ(got.bytesReceived, want.bytesReceived);
        EXPECT_EQ(got.answerExcerpt, want.answerExcerpt);
    }
    // The accepted target is left out and the other three come in position order, refused and
    // failed ones alike.
    EXPECT_EQ(reader.notAcceptedAddresses(*runId).value(),
              QStringList({targets[1].address, targets[2].address, targets[3].address}));
    EXPECT_EQ(reader.lastPositionTried(*runId).value(), 4);
}

TEST_F(RunLedgerTest, TheRunsListIsNewestFirstWithItsCounts)
{
    // Run n gets n + 1 targets, and position 2, where there is one, answers 500. That gives 1
    // accepted and 0 refused for the first run, 1 and 1 for the second, 2 and 1 for the third; 201
    // counts as accepted.
    auto history = openHistory();
    RunLedger ledger(history);
    QList<qint64> ids;
    for (int run = 0; run < 3; ++run) {
        RunStart start = siteRun();
        start.url = QStringLiteral("http://site%1.example/").arg(run);
        start.frontEnd = run == 1 ? FrontEnd::CommandLine : FrontEnd::Window;
        const auto id = ledger.beginRun(start);
        ASSERT_TRUE(id);
        ids.append(*id);
        QList<TargetRecord> targets;
        for (int position = 1; position <= run + 1; ++position)
            targets.append(completed(position, position == 2 ? 500 : 201));
        ASSERT_EQ(ledger.appendTargets(*id, targets), std::nullopt);
        ASSERT_EQ(ledger.endRun(*id, run == 0 ? RunOutcome::Stopped : RunOutcome::Completed), std::nullopt);
    }

    const auto runs = RunHistory(history).runs();
    ASSERT_TRUE(runs) << runs.error().toStdString();
    ASSERT_EQ(runs->size(), 3);
    struct Expected {
        qint64 id;
        const char *url;
        RunOutcome outcome;
        FrontEnd frontEnd;
        qint64 accepted;
        qint64 refused;
    };
    // The last run begun comes first. The runs follow each other so quickly that their start times
    // may fall in the same millisecond, and the order must hold even then.
    const Expected expected[] = {
        {ids[2], "http://site2.example/", RunOutcome::Completed, FrontEnd::Window, 2, 1},
        {ids[1], "http://site1.example/", RunOutcome::Completed, FrontEnd::CommandLine, 1, 1},
        {ids[0], "http://site0.example/", RunOutcome::Stopped, FrontEnd::Window, 1, 0},
    };
    for (qsizetype index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const RunRecord &run = runs->at(index);
        EXPECT_EQ(run.id, expected[index].id);
        EXPECT_EQ(run.start.url, expected[index].url);
        EXPECT_EQ(run.outcome, expected[index].outcome);
        EXPECT_EQ(run.start.frontEnd, expected[index].frontEnd);
        EXPECT_EQ(run.accepted, expected[index].accepted);
        EXPECT_EQ(run.refused, expected[index].refused);
        EXPECT_EQ(run.failed, 0);
        // The pages planned for the run, as siteRun() sets them by default, and not the number of
        // targets recorded, which is 1 to 3 here.
        EXPECT_EQ(run.start.pages, 4);
        EXPECT_TRUE(run.startedAt.isValid());
        EXPECT_TRUE(run.endedAt.has_value());
    }
    // The argument limits the length of the list.
    EXPECT_EQ(RunHistory(history).runs(1)->size(), 1);
}

TEST_F(RunLedgerTest, TargetsComeInPagesInPositionOrder)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto runId = ledger.beginRun(siteRun(250));
    ASSERT_TRUE(runId);
    QList<TargetRecord> targets;
    // Every seventh page refuses and every eleventh fails; the rest accept.
    for (int position = 1; position <= 250; ++position) {
        // Asked first, so a position divisible by both, such as 77, fails rather than refuses. Of
        // the 250 targets 22 fail and 32 refuse, which leaves 196 accepted and 54 for the filtered
        // reading.
        if (position % 11 == 0)
            targets.append(failed(position, QStringLiteral("Connection refused")));
        else
            targets.append(completed(position, position % 7 == 0 ? 403 : 200));
    }
    ASSERT_EQ(ledger.appendTargets(*runId, targets), std::nullopt);

    const RunHistory reader(history);
    for (const bool onlyNotAccepted : {false, true}) {
        SCOPED_TRACE(onlyNotAccepted);
        QList<qint64> expected;
        for (const TargetRecord &target : targets) {
            if (!onlyNotAccepted || target.verdict() != TargetVerdict::Accepted)
                expected.append(target.position);
        }
        QList<qint64> seen;
        // Starts after position 0, that is, before the first target, and reads at most 16 rows at
        // a time. Neither 250 nor 54 is a multiple of 16, so both readings end with a short page.
        RunHistory::TargetPage page{0, 16, onlyNotAccepted};
        for (;;) {
            const auto read = reader.targets(*runId, page);
            ASSERT_TRUE(read) << read.error().toStdString();
            if (read->isEmpty())
                break;
            EXPECT_LE(read->size(), 16);
            for (const TargetRecord &target : *read)
                seen.append(target.position);
            // The next page begins strictly after the last position seen. If that position were
            // included again, its row would appear twice in the list and the loop would never meet
            // the empty page that ends it.
            page.afterPosition = read->constLast().position;
        }
        EXPECT_EQ(seen, expected);
    }
    QStringList notAccepted;
    for (const TargetRecord &target : targets) {
        if (target.verdict() != TargetVerdict::Accepted)
            notAccepted.append(target.address);
    }
    // This call has no page to give: it must return all 54 addresses at once, in position order.
    EXPECT_EQ(reader.notAcceptedAddresses(*runId).value(), notAccepted);
}

TEST_F(RunLedgerTest, ResumeAndResubmitFindWhereARunStopped)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto stopped = ledger.beginRun(siteRun(4));
    ASSERT_TRUE(stopped);
    // Two of four pages were tried. The 302 is an answer, but not one from 200 to 299, so its
    // target still belongs to those not accepted.
    ASSERT_EQ(ledger.appendTargets(*stopped, {completed(1, 200), completed(2, 302)}), std::nullopt);
    ASSERT_EQ(ledger.endRun(*stopped, RunOutcome::Stopped), std::nullopt);

    // The resumed run covers the two pages left over and names the stopped run as its parent.
    RunStart resume = siteRun(2);
    resume.kind = RunKind::Resume;
    resume.parentRun = *stopped;
    const auto resumed = ledger.beginRun(resume);
    ASSERT_TRUE(resumed);

    const RunHistory reader(history);
    EXPECT_EQ(reader.lastPositionTried(*stopped).value(), 2);
    // A run without targets gives 0, the place before the first position, so a caller can go on
    // from the next one without a special case.
    EXPECT_EQ(reader.lastPositionTried(*resumed).value(), 0);
    // Pages 3 and 4 were never tried and have no rows, so they are not listed here; a resume finds
    // them through the last position instead.
    EXPECT_EQ(reader.notAcceptedAddresses(*stopped).value(), QStringList{completed(2, 302).address});
    const auto child = reader.run(*resumed);
    ASSERT_TRUE(child && child->has_value());
    EXPECT_EQ((*child)->start.kind, RunKind::Resume);
    EXPECT_EQ((*child)->start.parentRun, *stopped);
}

TEST_F(RunLedgerTest, DeletingARunRemovesItsTargetsAndOnlyThem)
{
    auto history = openHistory();
    RunLedger ledger(history);
    const auto first = ledger.beginRun(siteRun());
    const auto second = ledger.beginRun(siteRun());
    ASSERT_TRUE(first && second);
    ASSERT_EQ(ledger.appendTargets(*first, {completed(1, 200), failed(2, QStringLiteral("reset"))}), std::nullopt);
    ASSERT_EQ(ledger.appendTargets(*second, {completed(1, 200)}), std::nullopt);
    RunStart resubmit = siteRun(1);
    resubmit.kind = RunKind::NotAccepted;
    resubmit.parentRun = *first;
    // An empty hash must be stored as NULL. The check after the deletion sees this value, which
    // has nothing to do with the parent's removal.
    resubmit.databaseSha256.clear();
    const auto third = ledger.beginRun(resubmit);
    ASSERT_TRUE(third);

    RunHistory reader(history);
    // The run deleted has targets of its own and is also the parent of the third run, so both
    // kinds of link to it are put to the test.
    ASSERT_EQ(reader.deleteRun(*first), std::nullopt);

    const PlainSql sql(historyPath());
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE id = ?"), {*first}).toInt(), 0);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {*first}).toInt(), 0);
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM targets WHERE run_id = ?"), {*second}).toInt(), 1);
    // The resubmitted run stays, without a link to a run that is gone.
    EXPECT_TRUE(sql.value(QStringLiteral("SELECT parent_run FROM runs WHERE id = ?"), {*third}).isNull());
    EXPECT_TRUE(sql.value(QStringLiteral("SELECT database_sha256 FROM runs WHERE id = ?"), {*third}).isNull());
    EXPECT_EQ(reader.runs()->size(), 2);
}

TEST_F(RunLedgerTest, ASecondOpeningKeepsTheSchemaAndItsVersion)
{
    {
        // The first opening creates the schema and leaves one run behind, by which a schema
        // created anew would be noticed.
        RunLedger ledger(openHistory());
        ASSERT_TRUE(ledger.beginRun(siteRun()));
    }
    auto again = openHistory();
    ASSERT_TRUE(again);
    const PlainSql sql(historyPath());
    // SQLite keeps both the user version and WAL mode in the file itself, so they can be checked
    // through PlainSql.
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchema::Version);
    EXPECT_EQ(sql.value(QStringLiteral("PRAGMA journal_mode")).toString(), "wal");
    EXPECT_EQ(sql.value(QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 1);
}

} // namespace
