#pragma once

#include "core/history/HistoryDatabase.h"
#include "core/history/RunRecorder.h"
#include "gui/history/HistoryWindow.h"
#include "support/FileDialogDriver.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QTableView>
#include <QTest>

#include <memory>

// A fresh history.sqlite in the test's own data folder, filled through the recorder every run
// writes with, and the History window over it.
class HistoryWindowFixture : public ::testing::Test
{
protected:
    // ctest runs each case in its own process and folder; a whole binary run shares one.
    void SetUp() override { removeHistory(); }

    static QString historyPath() { return TestEnvironment::locations().historyFile; }

    static void removeHistory()
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(historyPath() + QLatin1String(suffix));
    }

    static RunStart siteRun(qint64 pages, const QString &url = QStringLiteral("http://tea.example/"))
    {
        RunStart run;
        run.title = QStringLiteral("Tea Garden");
        run.url = url;
        run.email = QStringLiteral("owner@tea.example");
        run.category = QStringLiteral("Shopping");
        run.description = QStringLiteral("Green and black teas");
        run.pages = pages;
        return run;
    }

    // A page that took the record, with the times of a request to a nearby server.
    static TargetRecord accepted(qint64 position, const QString &excerpt = QStringLiteral("Thank you, link added"))
    {
        TargetRecord target;
        target.position = position;
        target.address = QStringLiteral("http://ffa%1.example/add.cgi").arg(position);
        target.state = 12;
        target.httpStatus = 200;
        target.startedAt = QDateTime::currentDateTimeUtc();
        target.nameLookupMs = 2;
        target.connectMs = 10;
        target.firstByteMs = 40;
        target.totalMs = 100;
        target.bytesReceived = 900;
        target.answerExcerpt = excerpt;
        return target;
    }

    static TargetRecord refused(qint64 position, int status = 404)
    {
        TargetRecord target = accepted(position, QStringLiteral("<h1>Not Found</h1>"));
        target.httpStatus = status;
        return target;
    }

    // A request that ended in error after connecting: reset, or no answer in time.
    static TargetRecord failed(qint64 position, const QString &error, double totalMs = 30)
    {
        TargetRecord target = accepted(position, QString());
        target.state = 11;
        target.httpStatus.reset();
        target.firstByteMs.reset();
        target.totalMs = totalMs;
        target.bytesReceived = 0;
        target.error = error;
        return target;
    }

    // A whole run with these targets, ended with the outcome; its id.
    static qint64 recordRun(const QList<TargetRecord> &targets, RunOutcome outcome, qint64 pages = 0,
                            const QString &url = QStringLiteral("http://tea.example/"))
    {
        RunRecorder recorder(historyPath());
        const auto runId = recorder.beginRun(siteRun(pages > 0 ? pages : targets.size(), url));
        EXPECT_TRUE(runId);
        for (const TargetRecord &target : targets)
            recorder.recordTarget(target);
        recorder.endRun(outcome);
        EXPECT_TRUE(recorder.isAvailable());
        return runId.value_or(0);
    }

    HistoryWindow *openWindow()
    {
        window = std::make_unique<HistoryWindow>(TestEnvironment::locations());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }

    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QTableView *runsView() const { return child<QTableView>("runsTable"); }
    QTableView *targetsView() const { return child<QTableView>("targetsTable"); }
    QAbstractItemModel *runs() const { return runsView()->model(); }
    QAbstractItemModel *targets() const { return targetsView()->model(); }

    static QString cell(const QAbstractItemModel *model, int row, int column)
    {
        return model->index(row, column).data().toString();
    }

    // What the targets table shows in one column, top to bottom.
    QStringList targetColumn(int column) const
    {
        QStringList texts;
        for (int row = 0; row < targets()->rowCount(); ++row)
            texts.append(cell(targets(), row, column));
        return texts;
    }

    void chooseRunRow(int row) const { runsView()->setCurrentIndex(runs()->index(row, 0)); }

    MessageRecorder messages;
    FileDialogDriver files;
    std::unique_ptr<HistoryWindow> window;
};
