/*
 * Tests what the History window shows: the table of runs, the targets of the selected run, and the
 * panes with the selected target's details and answer. Most tests record finished runs and then
 * open the window, while the last two keep a RunRecorder writing beside the open window. Targets
 * are loaded page by page as the table is scrolled, and a timer named historyPoll rereads the
 * history while a run is going on. Wherever rows arrive through scrolling or that timer, the test
 * waits for them with waitUntil.
 */
#include "HistoryWindowFixture.h"

#include "core/indexnow/IndexNowResponse.h"
#include "gui/history/RunsModel.h"
#include "gui/history/TargetsModel.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

namespace {

class HistoryView : public HistoryWindowFixture
{
};

} // namespace

TEST_F(HistoryView, ListsTheRunsNewestFirstWithTheirCounts)
{
    // The number after the outcome is the run's page count, and 0 stands for as many pages as
    // there are targets. This run therefore shows 3 pages, and the stopped one shows 5 although
    // only 2 targets were recorded.
    const qint64 first = recordRun({accepted(1), refused(2), failed(3, "Connection reset by peer")},
                                   RunOutcome::Completed, 0, "http://first.example/");
    const qint64 second = recordRun({accepted(1), accepted(2)}, RunOutcome::Stopped, 5, "http://second.example/");
    const qint64 third = recordRun({refused(1, 500)}, RunOutcome::Interrupted, 0, "http://third.example/");
    openWindow();

    ASSERT_EQ(runs()->rowCount(), 3);
    struct Row {
        qint64 id;
        const char *outcome, *pages, *accepted, *refused, *failed, *site;
    };
    // The rows stand in the reverse order of recording, as the newest run comes first.
    const Row expected[] = {
        {third, "interrupted", "1", "0", "1", "0", "http://third.example/"},
        {second, "stopped", "5", "2", "0", "0", "http://second.example/"},
        {first, "completed", "3", "1", "1", "1", "http://first.example/"},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const Row &r = expected[row];
        EXPECT_EQ(cell(runs(), row, RunsModel::Id), QString::number(r.id));
        EXPECT_EQ(cell(runs(), row, RunsModel::Outcome), r.outcome);
        EXPECT_EQ(cell(runs(), row, RunsModel::Pages), r.pages);
        EXPECT_EQ(cell(runs(), row, RunsModel::Accepted), r.accepted);
        EXPECT_EQ(cell(runs(), row, RunsModel::Refused), r.refused);
        EXPECT_EQ(cell(runs(), row, RunsModel::Failed), r.failed);
        EXPECT_EQ(cell(runs(), row, RunsModel::Site), r.site);
    }
    EXPECT_EQ(runs()->headerData(RunsModel::Started, Qt::Horizontal).toString(), "Started");
    // The newest run is the one shown at first.
    EXPECT_EQ(window->selectedRunId(), third);
}

TEST_F(HistoryView, ShowsWhatIndexNowAnsweredEachRun)
{
    struct Case {
        std::optional<int> status;
        QString error;
        // In the cell, and in its tooltip.
        QString shown;
        QString whole;
    };
    // The cases cover no answer at all, two statuses and a failure without a status. For a status
    // the cell has a short form and the tooltip the full text of IndexNowResponse; an error reads
    // the same in both.
    const Case cases[] = {
        {std::nullopt, {}, {}, {}},
        {202, {}, "202 Accepted", "202 " + IndexNowResponse::text(202)},
        {403, {}, "403 Key not valid", "403 " + IndexNowResponse::text(403)},
        {std::nullopt, "Couldn't connect to server", "Couldn't connect to server", "Couldn't connect to server"},
    };
    for (const Case &c : cases) {
        RunRecorder recorder(historyPath());
        ASSERT_TRUE(recorder.beginRun(siteRun(1)));
        recorder.recordTarget(accepted(1));
        recorder.endRun(RunOutcome::Completed);
        // The first case records nothing, which must leave the cell and its tooltip empty. The
        // others record their answer after endRun, so it is added to a run that has already ended.
        if (c.status || !c.error.isEmpty())
            recorder.recordIndexNow(c.status, c.error);
    }
    openWindow();

    ASSERT_EQ(runs()->rowCount(), int(std::size(cases)));
    EXPECT_EQ(runs()->headerData(RunsModel::IndexNow, Qt::Horizontal).toString(), "IndexNow");
    // With four cases, case 0 was recorded first and is found in row 3.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Newest first.
        const int row = int(std::size(cases)) - 1 - i;
        EXPECT_EQ(cell(runs(), row, RunsModel::IndexNow), cases[i].shown);
        EXPECT_EQ(runs()->index(row, RunsModel::IndexNow).data(Qt::ToolTipRole).toString(), cases[i].whole);
    }
}

TEST_F(HistoryView, ShowsTheStartOfARunInLocalTime)
{
    // Taken before the run is recorded, so the start that is shown cannot be earlier than this.
    const QDateTime before = QDateTime::currentDateTime();
    recordRun({accepted(1)}, RunOutcome::Completed);
    openWindow();

    // The run began within this test, so its local clock time is one of the seconds since.
    const QString shown = cell(runs(), 0, RunsModel::Started);
    bool found = false;
    // Just the end of the cell is compared, which leaves the form of the date open. The extra
    // second at the end matters: from 10:00:00.900 to 10:00:01.100 the steps fall on .900, so
    // 10:00:01 would otherwise be passed over.
    for (QDateTime second = before.addSecs(-1); second <= QDateTime::currentDateTime().addSecs(1);
         second = second.addSecs(1))
        found = found || shown.endsWith(second.toString("HH:mm:ss"));
    EXPECT_TRUE(found) << shown.toStdString();
}

TEST_F(HistoryView, SelectingARunShowsItsTargetsInOrderWithTheirOutcomes)
{
    recordRun(
        {accepted(1), refused(2, 404), failed(3, "Connection reset by peer"), failed(4, "Timeout was reached", 5000)},
        RunOutcome::Completed);
    recordRun({accepted(1)}, RunOutcome::Completed);
    openWindow();
    // The newer run is selected at first, and it has a single target.
    EXPECT_EQ(targets()->rowCount(), 1);

    chooseRunRow(1);

    EXPECT_EQ(targetColumn(TargetsModel::Position), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(targetColumn(TargetsModel::Outcome), QStringList({"accepted", "refused", "failed", "failed"}));
    // The failed targets got no HTTP answer, so their status stays empty and the error column
    // tells what happened.
    EXPECT_EQ(targetColumn(TargetsModel::HttpStatus), QStringList({"200 OK", "404 Not Found", "", ""}));
    EXPECT_EQ(targetColumn(TargetsModel::Error),
              QStringList({"", "", "Connection reset by peer", "Timeout was reached"}));
    EXPECT_EQ(targetColumn(TargetsModel::Address).at(1), "http://ffa2.example/add.cgi");
    // A time of 30 ms is shown with one decimal, times of 100 and 5000 ms with none.
    EXPECT_EQ(targetColumn(TargetsModel::TotalMs), QStringList({"100", "100", "30.0", "5000"}));
    EXPECT_EQ(targets()->headerData(TargetsModel::TotalMs, Qt::Horizontal).toString(), "Total ms");
    EXPECT_FALSE(targets()->index(0, TargetsModel::TotalMs).data(Qt::ToolTipRole).isValid());
    // The timing column speaks its phases to a screen reader.
    EXPECT_EQ(targets()->index(3, TargetsModel::Timing).data(Qt::AccessibleTextRole).toString(),
              "lookup 2.0 ms, connect 8.0 ms, waiting 4990 ms");
}

TEST_F(HistoryView, NotAcceptedReadsEveryRefusedAndFailedTargetOfTheRunNotOnlyTheLoadedOnes)
{
    // One target is refused at position 10 and two more are not accepted near the end, at 996 and
    // 997, so the filter has to look far beyond the top rows.
    QList<TargetRecord> run;
    for (qint64 position = 1; position <= 1000; ++position) {
        if (position == 10 || position == 996)
            run.append(refused(position, position == 10 ? 403 : 404));
        else if (position == 997)
            run.append(failed(position, "Connection reset by peer"));
        else
            run.append(accepted(position));
    }
    recordRun(run, RunOutcome::Completed);
    openWindow();
    // Just one page of the 1000 targets is loaded when the filter is set.
    ASSERT_EQ(targets()->rowCount(), TargetsModel::PageSize);

    child<QComboBox>("targetFilter")->setCurrentText("Not accepted");

    EXPECT_EQ(targetColumn(TargetsModel::Position), QStringList({"10", "996", "997"}));
    EXPECT_EQ(targetColumn(TargetsModel::Outcome), QStringList({"refused", "refused", "failed"}));

    // Going back to All must start again with the first page from position 1, not add to the
    // filtered rows.
    child<QComboBox>("targetFilter")->setCurrentText("All");
    EXPECT_EQ(targets()->rowCount(), TargetsModel::PageSize);
    EXPECT_EQ(cell(targets(), 0, TargetsModel::Position), "1");
}

TEST_F(HistoryView, ShowsTheSelectedTargetWholeAndItsAnswerAsTextAlsoWhenSorted)
{
    // Well over 200 characters with a recognisable end, so that an error cut short in the details
    // would be noticed.
    const QString longError = QStringLiteral("Failed to connect to ffa3.example port 80 after 30001 ms: ")
                              + QString(200, QLatin1Char('x')) + QStringLiteral(" (the end)");
    // The style rule must not turn up in the text, the bold tag must vanish without splitting the
    // sentence, and &amp; must become a plain ampersand.
    const QString page = QStringLiteral("<html><head><style>p { color: red }</style></head><body><p>Your link is "
                                        "<b>on</b> the page &amp; listed</p></body></html>");
    recordRun({accepted(1, page), refused(2), failed(3, longError), accepted(4, "Added.\nThank you")},
              RunOutcome::Completed);
    openWindow();
    auto *details = child<QPlainTextEdit>("targetDetails");
    auto *text = child<QPlainTextEdit>("answerText");
    auto *raw = child<QPlainTextEdit>("answerRaw");
    auto *tabs = child<QTabWidget>("answerTabs");
    // No target is selected yet after opening, so all three panes have to be empty.
    for (const QPlainTextEdit *pane : {details, text, raw}) {
        EXPECT_TRUE(pane->isReadOnly());
        EXPECT_TRUE(pane->toPlainText().isEmpty());
    }
    // The text comes first; the bytes as they came are one click away.
    EXPECT_EQ(tabs->currentWidget(), text);
    EXPECT_EQ(tabs->indexOf(raw), 1);

    // Rows count from 0 and targets from 1. The failed target in row 2 has no answer, so its text
    // and raw panes are empty. The last answer is no HTML and must keep its line break. The detail
    // lines need only occur among the lines shown.
    const struct {
        int row;
        QString text;
        QString raw;
        QStringList detailLines;
    } cases[] = {
        {0,
         "Your link is on the page & listed",
         page,
         {"Target 1: http://ffa1.example/add.cgi", "Outcome: accepted, 200 OK"}},
        {1,
         "Not Found",
         "<h1>Not Found</h1>",
         {"Target 2: http://ffa2.example/add.cgi", "Outcome: refused, 404 Not Found"}},
        {2, "", "", {"Outcome: failed", "Error: " + longError}},
        {3, "Added.\nThank you", "Added.\nThank you", {"Target 4: http://ffa4.example/add.cgi"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        targetsView()->setCurrentIndex(targets()->index(c.row, 0));
        EXPECT_EQ(text->toPlainText(), c.text);
        EXPECT_EQ(raw->toPlainText(), c.raw);
        const QStringList lines = details->toPlainText().split('\n');
        for (const QString &line : c.detailLines)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in " << details->toPlainText().toStdString();
    }
    // The table keeps a long error's beginning and end in view.
    EXPECT_EQ(targetsView()->textElideMode(), Qt::ElideMiddle);

    // Sorted by status, highest first: the refused target comes to the top.
    targetsView()->sortByColumn(TargetsModel::HttpStatus, Qt::DescendingOrder);
    // Row 0 is now target 2, with status 404. Panes that still looked the row up in the unsorted
    // order would show target 1 here.
    targetsView()->setCurrentIndex(targets()->index(0, 0));
    EXPECT_EQ(cell(targets(), 0, TargetsModel::Position), "2");
    EXPECT_EQ(text->toPlainText(), "Not Found");
    EXPECT_EQ(raw->toPlainText(), "<h1>Not Found</h1>");

    // Another run's targets replace what is shown.
    recordRun({accepted(1)}, RunOutcome::Completed);
    // This run was recorded behind the window's back, so the window has to read the history again
    // before row 0 is the new run.
    window->refresh();
    chooseRunRow(0);
    // Choosing a run selects none of its targets, so the old target's details and answer must be
    // gone.
    for (const QPlainTextEdit *pane : {details, text, raw})
        EXPECT_TRUE(pane->toPlainText().isEmpty());
}

TEST_F(HistoryView, TheRunsPaneShowsAtLeastEightRunsAtTheDefaultSize)
{
    for (int run = 0; run < 10; ++run)
        recordRun({accepted(1)}, RunOutcome::Completed);
    openWindow();
    // Lets the pending layout events run, so that the heights measured below are those of the
    // window as shown.
    QCoreApplication::processEvents();

    // Asks which row lies at the lowest visible pixel. A negative result means that the rows end
    // above it; otherwise index 7, the eighth row, or a later one has to be there.
    const int lastInView = runsView()->rowAt(runsView()->viewport()->height() - 1);
    EXPECT_TRUE(lastInView < 0 || lastInView >= 7) << lastInView;
    // The lower edge of the eighth row must lie within the viewport, so a row that is cut off does
    // not count.
    EXPECT_GE(runsView()->viewport()->height(), runsView()->rowViewportPosition(7) + runsView()->rowHeight(7));
}

TEST_F(HistoryView, LoadsAPageAtATimeAsTheTableIsScrolledDown)
{
    QList<TargetRecord> run;
    for (qint64 position = 1; position <= 5000; ++position)
        run.append(position % 7 ? accepted(position) : refused(position));
    recordRun(run, RunOutcome::Completed);
    openWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(targets()->rowCount(), TargetsModel::PageSize);

    // Each pass scrolls once and waits for more rows than before. If none come, the assertion ends
    // the test instead of letting the loop go on forever.
    while (targets()->rowCount() < 5000) {
        const int loaded = targets()->rowCount();
        targetsView()->scrollToBottom();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return targets()->rowCount() > loaded; })) << loaded;
        // One scroll may bring at most one page, so loading everything at once would fail here.
        EXPECT_LE(targets()->rowCount() - loaded, TargetsModel::PageSize);
    }
    // Row 0 must hold position 1, row 1 position 2 and so on, which shows that no target is lost
    // or repeated where two pages meet.
    const QStringList positions = targetColumn(TargetsModel::Position);
    for (int row = 0; row < positions.size(); ++row)
        ASSERT_EQ(positions.at(row), QString::number(row + 1));
    EXPECT_FALSE(targets()->canFetchMore({}));
}

TEST_F(HistoryView, ShowsTheRowsOfARunningRunAsTheyAreWrittenAndStopsReadingAtItsEnd)
{
    RunRecorder recorder(historyPath());
    const auto runId = recorder.beginRun(siteRun(5));
    ASSERT_TRUE(runId);
    for (qint64 position = 1; position <= 3; ++position)
        recorder.recordTarget(accepted(position));
    // The three targets have to be written out before the window opens, because they are expected
    // in it without waiting.
    recorder.flush();
    openWindow();
    auto *poll = window->findChild<QTimer *>("historyPoll");
    ASSERT_TRUE(poll);
    EXPECT_EQ(cell(runs(), 0, RunsModel::Outcome), "running");
    EXPECT_EQ(targets()->rowCount(), 3);
    // Nothing told the window that a run is in progress; finding a running one in the history is
    // enough to start the timer.
    EXPECT_TRUE(poll->isActive());

    recorder.recordTarget(refused(4));
    recorder.recordTarget(failed(5, "Connection reset by peer"));
    recorder.flush();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return targets()->rowCount() == 5; }));
    EXPECT_EQ(targetColumn(TargetsModel::Outcome),
              QStringList({"accepted", "accepted", "accepted", "refused", "failed"}));
    // The counts in the table of runs are waited for separately, as the target rows being there
    // does not show that the counts were reread too.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return cell(runs(), 0, RunsModel::Failed) == "1"; }));
    EXPECT_EQ(cell(runs(), 0, RunsModel::Refused), "1");

    recorder.endRun(RunOutcome::Completed);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return cell(runs(), 0, RunsModel::Outcome) == "completed"; }));
    // Once the run reads as completed, the timer must already have stopped, and the five targets
    // must stay in place.
    EXPECT_FALSE(poll->isActive());
    EXPECT_EQ(targets()->rowCount(), 5);
}

TEST_F(HistoryView, ARunThatBeginsWhileTheWindowIsOpenShowsUpWithItsRows)
{
    recordRun({accepted(1)}, RunOutcome::Completed);
    openWindow();
    auto *poll = window->findChild<QTimer *>("historyPoll");
    // With only a completed run and none in progress, there is nothing to reread.
    EXPECT_FALSE(poll->isActive());

    // The timer must start on this call alone, before the new run exists in the history. That is
    // how the window comes to notice the run at all.
    window->setRunInProgress(true);
    EXPECT_TRUE(poll->isActive());
    RunRecorder recorder(historyPath());
    const auto runId = recorder.beginRun(siteRun(2));
    ASSERT_TRUE(runId);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return runs()->rowCount() == 2; }));
    // The lower table follows the selected run, so the new one is selected by its id before its
    // targets are expected there.
    window->selectRun(*runId);
    recorder.recordTarget(accepted(1));
    recorder.recordTarget(refused(2));
    recorder.flush();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return targets()->rowCount() == 2; }));
    EXPECT_EQ(targetColumn(TargetsModel::Outcome), QStringList({"accepted", "refused"}));

    recorder.endRun(RunOutcome::Completed);
    // The flag is cleared after endRun, and when the timer has stopped the row must already say
    // completed. Stopping before that last read would leave it at running.
    window->setRunInProgress(false);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !poll->isActive(); }));
    EXPECT_EQ(cell(runs(), 0, RunsModel::Outcome), "completed");
}
