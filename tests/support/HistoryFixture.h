#pragma once

#include "core/history/HistoryDatabase.h"
#include "core/history/RunStart.h"
#include "core/history/TargetRecord.h"

#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A fresh history.sqlite in the test's own data folder, and the makings of runs to put in it.
class HistoryFixture : public ::testing::Test
{
protected:
    // ctest runs each case in its own process and folder; a whole binary run shares one.
    void SetUp() override
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(historyPath() + QLatin1String(suffix));
    }

    QString historyPath() const { return TestEnvironment::locations().historyFile; }

    std::shared_ptr<HistoryDatabase> openHistory() const
    {
        auto opened = HistoryDatabase::open(historyPath());
        if (!opened) {
            ADD_FAILURE() << opened.error().toStdString();
            return nullptr;
        }
        return opened.value();
    }

    static RunStart siteRun(qint64 pages = 4)
    {
        RunStart run;
        run.frontEnd = FrontEnd::Window;
        run.kind = RunKind::All;
        run.title = QStringLiteral("Tea Garden");
        run.url = QStringLiteral("http://tea.example/");
        run.email = QStringLiteral("owner@tea.example");
        run.category = QStringLiteral("Shopping");
        run.description = QStringLiteral("Green and black teas");
        run.databaseSha256 = RunStart::databaseDigest("http://a.example/ffa\r\n");
        run.pages = pages;
        return run;
    }

    // A completed target at position; status decides accepted (2xx) or refused.
    static TargetRecord completed(qint64 position, int status)
    {
        TargetRecord target;
        target.position = position;
        target.address = QStringLiteral("http://ffa%1.example/add.cgi").arg(position);
        target.state = 12;
        target.httpStatus = status;
        target.startedAt = QDateTime::currentDateTimeUtc();
        return target;
    }

    static TargetRecord failed(qint64 position, const QString &error)
    {
        TargetRecord target = completed(position, 0);
        target.state = 11;
        target.httpStatus.reset();
        target.error = error;
        return target;
    }
};
