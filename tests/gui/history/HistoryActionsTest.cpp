/*
 * Tests the buttons of the History window that act on the selected run: resume, resubmit, delete
 * and export. A test first records runs into the history database, then opens the window and
 * selects a row, and the click is judged by what comes out of it. That is a signal carrying the
 * run's id, a CSV file, a message, or rows missing from a database opened anew. Answers to file
 * dialogs and questions are queued before the click that brings them up.
 */
#include "HistoryWindowFixture.h"

#include "core/history/RunHistory.h"
#include "core/history/TargetsCsv.h"
#include "gui/history/RunsModel.h"
#include "gui/history/TargetsModel.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>

namespace {

class HistoryActions : public HistoryWindowFixture
{
protected:
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

    // Gives the raw bytes, since the file is opened without text mode and line endings count in
    // comparisons. A file that cannot be opened fails the test, but the caller goes on with an
    // empty array.
    static QByteArray fileContent(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
};

} // namespace

TEST_F(HistoryActions, ButtonsFollowTheSelectedRunAndWhetherARunIsInProgress)
{
    // The last three fields are the expected button states. Resume needs a stopped or interrupted
    // run, resubmit an ended run with a target that was not accepted, and both need that no run is
    // in progress. Delete only needs the run to have ended. A stopped run whose recorded targets
    // were all accepted can still resume, because only 2 of its 4 pages were recorded.
    struct Case {
        RunOutcome outcome;
        bool someNotAccepted;
        bool runInProgress;
        bool resume, resubmit, remove;
    };
    const Case cases[] = {
        {RunOutcome::Running, true, false, false, false, false},
        {RunOutcome::Running, true, true, false, false, false},
        {RunOutcome::Stopped, true, false, true, true, true},
        {RunOutcome::Stopped, true, true, false, false, true},
        {RunOutcome::Stopped, false, false, true, false, true},
        {RunOutcome::Interrupted, true, false, true, true, true},
        {RunOutcome::Interrupted, false, true, false, false, true},
        {RunOutcome::Completed, true, false, false, true, true},
        {RunOutcome::Completed, true, true, false, false, true},
        {RunOutcome::Completed, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << RunVocabulary::text(c.outcome).toStdString() << " not accepted "
                                        << c.someNotAccepted << " in progress " << c.runInProgress);
        // The cases share one history path, and the checks below read row 0, which has to be this
        // case's run.
        removeHistory();
        const QList<TargetRecord> targets{accepted(1),
                                          c.someNotAccepted ? failed(2, "Timeout was reached") : accepted(2)};
        // A running run is one whose writer still lives.
        std::unique_ptr<RunRecorder> running;
        if (c.outcome == RunOutcome::Running) {
            running = std::make_unique<RunRecorder>(historyPath());
            ASSERT_TRUE(running->beginRun(siteRun(4)));
            for (const TargetRecord &target : targets)
                running->recordTarget(target);
            // No endRun follows, so the run still counts as running while the buttons are checked.
            running->flush();
        } else {
            recordRun(targets, c.outcome, 4);
        }
        openWindow();
        window->setRunInProgress(c.runInProgress);

        EXPECT_EQ(cell(runs(), 0, RunsModel::Outcome), RunVocabulary::text(c.outcome));
        EXPECT_EQ(button("resumeButton")->isEnabled(), c.resume);
        EXPECT_EQ(button("resubmitButton")->isEnabled(), c.resubmit);
        EXPECT_EQ(button("deleteButton")->isEnabled(), c.remove);
        // Export is available in all ten cases, also while the run is still being written.
        EXPECT_TRUE(button("exportButton")->isEnabled());
        // The window has to go before the recorder leaves its scope and before the next pass
        // removes the history that it reads.
        window.reset();
    }
}

TEST_F(HistoryActions, ResubmitAndResumeAskForTheSelectedRunByMouseAndKeyboard)
{
    // This run is stopped and has a refused target, so resume and resubmit are both enabled for
    // it. The newer run makes row 0 the wrong answer: a signal with the newest id instead of the
    // selected one would fail.
    const qint64 older = recordRun({accepted(1), refused(2)}, RunOutcome::Stopped, 3);
    recordRun({accepted(1)}, RunOutcome::Completed);
    openWindow();
    chooseRunRow(1);
    QSignalSpy resubmits(window.get(), &HistoryWindow::resubmitRequested);
    QSignalSpy resumes(window.get(), &HistoryWindow::resumeRequested);

    button("resubmitButton")->click();
    button("resumeButton")->click();
    // A widget has keyboard focus only while its window is active, so the waits for hasFocus below
    // depend on this.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const auto &[name, key] :
         {std::pair{"resubmitButton", Qt::Key_Space}, std::pair{"resumeButton", Qt::Key_Return},
          std::pair{"resumeButton", Qt::Key_Enter}}) {
        button(name)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return button(name)->hasFocus(); }));
        QTest::keyClick(button(name), key);
    }

    // Enter elsewhere presses no button.
    runsView()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return runsView()->hasFocus(); }));
    QTest::keyClick(runsView(), Qt::Key_Return);

    // Resubmit was asked for by one click and Space, resume by one click, Return and Enter. A
    // higher count would mean that Return in the table pressed a button too.
    ASSERT_EQ(resubmits.count(), 2);
    ASSERT_EQ(resumes.count(), 3);
    for (const QList<QVariant> &arguments : resubmits)
        EXPECT_EQ(arguments.at(0).toLongLong(), older);
    for (const QList<QVariant> &arguments : resumes)
        EXPECT_EQ(arguments.at(0).toLongLong(), older);
}

TEST_F(HistoryActions, ExportWritesTheSelectedRunAsTheCsvExportDoes)
{
    // The first answer holds quotes, a comma and a line break, the characters that have a meaning
    // of their own in CSV.
    const qint64 runId = recordRun(
        {accepted(1, "a \"quoted\", answer\nover lines"), refused(2), failed(3, "Connection reset by peer")},
        RunOutcome::Completed);
    recordRun({accepted(1)}, RunOutcome::Completed);
    openWindow();
    chooseRunRow(1);
    const QString path = TestEnvironment::home() + "/run.csv";
    files.chooseNext(path);

    button("exportButton")->click();

    ASSERT_EQ(files.shown().size(), 1);
    EXPECT_EQ(files.shown().at(0).acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(files.shown().at(0).nameFilters, QStringList({"CSV File (*.csv)"}));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('\n').toStdString();
    // The reference is written straight from the database for the same run id, so the button's
    // file must match it byte for byte.
    const QString reference = TestEnvironment::home() + "/reference.csv";
    auto opened = HistoryDatabase::open(historyPath());
    ASSERT_TRUE(opened) << opened.error().toStdString();
    // The result is an error if there is one, so false means that the file was written.
    ASSERT_FALSE(TargetsCsv::exportRun(RunHistory(opened.value()), runId, reference));
    EXPECT_EQ(fileContent(path), fileContent(reference));
    // Two files that were equally empty would pass the comparison, so one known error text is
    // looked for as well.
    EXPECT_TRUE(fileContent(path).contains("Connection reset by peer"));

    // Cancelling the dialog writes nothing.
    QFile::remove(path);
    // No path was queued for this click and the first file has been removed, so a file found here
    // could only come from a cancelled export.
    button("exportButton")->click();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(HistoryActions, AnExportThatCannotBeWrittenNamesTheFileAndTheReason)
{
    recordRun({accepted(1)}, RunOutcome::Completed);
    openWindow();
    // The folder does not exist, so opening the file fails with the system's own reason, which the
    // message has to pass on.
    const QString path = TestEnvironment::home() + "/no such folder/run.csv";
    files.chooseNext(path);

    button("exportButton")->click();

    ASSERT_EQ(messages.messages().size(), 1);
    const MessageRecorder::Message &message = messages.messages().at(0);
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_TRUE(message.text.contains(QDir::toNativeSeparators(path))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains("No such file or directory")) << message.text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(HistoryActions, DeleteAsksFirstAndThenRemovesTheRunAndItsTargets)
{
    const qint64 older = recordRun({accepted(1), refused(2)}, RunOutcome::Completed);
    const qint64 newer = recordRun({accepted(1), accepted(2), accepted(3)}, RunOutcome::Completed);
    openWindow();
    ASSERT_EQ(window->selectedRunId(), newer);

    // The first question is declined, and both runs must still be listed after it.
    messages.answerNext(false);
    button("deleteButton")->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).icon, QMessageBox::Question);
    // The space after the number belongs to the check: without it, run 1 would also match a
    // question about run 12.
    EXPECT_TRUE(messages.messages().at(0).text.startsWith(QStringLiteral("Delete run %1 ").arg(newer)))
        << messages.texts().join('\n').toStdString();
    EXPECT_EQ(runs()->rowCount(), 2);

    messages.answerNext(true);
    button("deleteButton")->click();
    EXPECT_EQ(messages.messages().size(), 2);
    ASSERT_EQ(runs()->rowCount(), 1);
    EXPECT_EQ(cell(runs(), 0, RunsModel::Id), QString::number(older));
    // The run that took its place is shown.
    EXPECT_EQ(window->selectedRunId(), older);
    EXPECT_EQ(targetColumn(TargetsModel::Outcome), QStringList({"accepted", "refused"}));

    // A fresh look at the database shows that the run is gone from storage and not just from the
    // table, and that the two targets of the other run were left alone.
    auto opened = HistoryDatabase::open(historyPath());
    ASSERT_TRUE(opened);
    const RunHistory history(opened.value());
    EXPECT_FALSE(history.run(newer).value().has_value());
    EXPECT_TRUE(history.targets(newer, {}).value().isEmpty());
    EXPECT_EQ(history.targets(older, {}).value().size(), 2);
}
