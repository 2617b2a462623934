#pragma once

#include "core/history/HistoryDatabase.h"
#include "core/history/RunLedger.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// How one page took the record in a run: the HTTP status of its answer, or, when no answer
// came, the error.
struct RecordedTry {
    QString address;
    std::optional<int> status;
    QString error;
};

// One completed run over the tries, in their order, written into the history through the
// ledger a run writes with, as the run would write it.
inline void recordCompletedRun(const QString &historyFile, const QList<RecordedTry> &tries)
{
    auto history = HistoryDatabase::open(historyFile);
    ASSERT_TRUE(history.ok()) << history.error().toStdString();
    RunLedger ledger(history.value());
    RunStart start;
    start.frontEnd = FrontEnd::CommandLine;
    start.title = QStringLiteral("Tea Garden");
    start.url = QStringLiteral("http://tea.example/");
    start.pages = tries.size();
    const auto runId = ledger.beginRun(start);
    ASSERT_TRUE(runId.ok()) << runId.error().toStdString();
    QList<TargetRecord> targets;
    for (const RecordedTry &t : tries) {
        TargetRecord target;
        target.position = targets.size() + 1;
        target.address = t.address;
        // The transfer component's states: 12 an answer came, 11 the transfer failed.
        target.state = t.status ? 12 : 11;
        target.httpStatus = t.status;
        target.error = t.error;
        target.startedAt = QDateTime::currentDateTimeUtc();
        targets.append(target);
    }
    ASSERT_EQ(ledger.appendTargets(runId.value(), targets), std::nullopt);
    ASSERT_EQ(ledger.endRun(runId.value(), RunOutcome::Completed), std::nullopt);
}
