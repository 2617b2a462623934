#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunStart.h"
#include "core/history/RunVocabulary.h"
#include "core/history/TargetRecord.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Writes runs into the history: the run's row when it begins, its target rows in batches,
// and its ending. Each call is one transaction, so a reader in another process sees a batch
// whole or not at all, and the run's counts always match its rows.
class RunLedger
{
public:
    explicit RunLedger(std::shared_ptr<HistoryDatabase> database);

    // The new run's id; it stays 'running', owned by this process, until endRun.
    Result<qint64> beginRun(const RunStart &run);
    // The same on any connection to the history.
    static Result<qint64> beginRun(const QSqlDatabase &database, const RunStart &run);
    // Adds the rows and their verdicts to the run's counts; the reason when it cannot.
    Failure appendTargets(qint64 runId, const QList<TargetRecord> &targets);
    // Whether the last appendTargets failed only because another writer held the file past
    // the busy time-out; nothing was written, and the same rows may be tried again.
    bool lastAppendWasBusy() const { return m_lastAppendWasBusy; }
    Failure endRun(qint64 runId, RunOutcome outcome);
    // How many targets the run tried whose rows the history lacks so far (0 once they are in).
    Failure markUnrecorded(qint64 runId, qint64 targets);
    // May come after endRun: the answer of the search-engine request can arrive late. No
    // status and an empty error leave the columns NULL (no request, or no answer yet).
    Failure recordSearchEngines(qint64 runId, std::optional<int> httpStatus, const QString &error);
    // The same for the IndexNow request that follows a completed run, when the settings ask
    // for one: its status, or why nothing was sent or no answer came.
    Failure recordIndexNow(qint64 runId, std::optional<int> httpStatus, const QString &error);

    HistoryDatabase &database() const { return *m_database; }

private:
    Failure insertTargets(qint64 runId, const QList<TargetRecord> &targets);

    std::shared_ptr<HistoryDatabase> m_database;
    bool m_lastAppendWasBusy = false;
};
