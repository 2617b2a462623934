#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunRecord.h"
#include "core/history/TargetRecord.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What the History window, the command line's "history" command, "Resubmit Not Accepted" and
// "Resume" read from the history, and deleting a run. Every query reads only what it shows:
// the runs list takes its counts from the runs table, and targets come a page at a time in
// position order, so a run of a million targets opens as fast as a small one.
class RunHistory
{
public:
    explicit RunHistory(std::shared_ptr<HistoryDatabase> database);

    // Newest first; limit < 0 for all of them.
    Result<QList<RunRecord>> runs(qsizetype limit = -1) const;
    // Nothing in the value when there is no such run.
    Result<std::optional<RunRecord>> run(qint64 runId) const;

    // Which targets of a run to read: those after a position (keyset paging, so the cost of
    // a page does not grow with how far the reader has scrolled), at most limit of them.
    struct TargetPage {
        qint64 afterPosition = 0;
        qsizetype limit = 200;
        bool onlyNotAccepted = false;
    };
    Result<QList<TargetRecord>> targets(qint64 runId, const TargetPage &page) const;
    // Every address a run did not get accepted, in position order: the next run's list for
    // "Resubmit Not Accepted".
    Result<QStringList> notAcceptedAddresses(qint64 runId) const;
    // The highest position a run has tried (0 for none): "Resume" goes on after it.
    Result<qint64> lastPositionTried(qint64 runId) const;
    // Every position a run has tried, in order. A run with several pages out at once may leave
    // a page untried before the last one it tried, when that page's host was busy.
    Result<QList<qint64>> positionsTried(qint64 runId) const;

    // The pages that accepted the site address since the time, each with its latest acceptance:
    // what a run with a repost interval leaves alone.
    Result<QHash<QString, QDateTime>> acceptedSince(const QString &siteUrl, const QDateTime &since) const;

    // How many targets the run tried whose rows the history could not take.
    Result<qint64> unrecordedTargets(qint64 runId) const;
    // The newest run of this kind made from the run (a resume of it, a resubmit of it), if any.
    Result<std::optional<qint64>> laterRun(qint64 runId, RunKind kind) const;

    // Removes the run and its targets; runs resubmitted from it keep theirs and lose the link.
    Failure deleteRun(qint64 runId);

    HistoryDatabase &database() const { return *m_database; }

private:
    std::shared_ptr<HistoryDatabase> m_database;
};
