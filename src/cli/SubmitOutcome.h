#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// How one submit ended, and what the command says of it last: the run's JSON line when asked
// for, the IndexNow notice's outcome, and the closing line with the next step.
struct SubmitOutcome {
    struct Tally {
        qint64 accepted = 0;
        qint64 refused = 0;
        qint64 failed = 0;
        qint64 skipped = 0;

        qint64 tried() const { return accepted + refused + failed; }
    };

    qint64 pages = 0;
    Tally tally;
    // Empty when the history could not record the run.
    std::optional<qint64> runId;
    bool completed = false;
    // Waiting for the search-engine service or IndexNow was given up.
    bool interrupted = false;
    // Whether the repost interval could skip pages, so the count of skipped ones means something.
    bool repostIntervalOn = false;
    std::optional<int> searchEnginesStatus;
    std::optional<QString> indexNowText;
    // The update services' and hubs' answers, a line each.
    QStringList channelSummary;

    // Prints the closing lines and returns the exit status.
    int report(bool json, bool quiet) const;
};
