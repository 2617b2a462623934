#pragma once

#include "core/history/RunStart.h"
#include "core/history/RunVocabulary.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One row of the runs table as the History window and the command line show it.
struct RunRecord {
    qint64 id = 0;
    RunStart start;
    QDateTime startedAt;
    // Unset while the run goes on.
    std::optional<QDateTime> endedAt;
    RunOutcome outcome = RunOutcome::Running;
    qint64 accepted = 0;
    qint64 refused = 0;
    qint64 failed = 0;
    // Unset when no search-engine request was sent or it got no answer.
    std::optional<int> searchEnginesStatus;
    QString searchEnginesError;
    std::optional<int> indexNowStatus;
    QString indexNowError;

    qint64 tried() const { return accepted + refused + failed; }
};
