#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// A page of the live database that did not accept the record in any of its last runs, and how
// its last try ended.
struct PruneProposal {
    // The entry's exact text, as lot.vl and the run history hold it.
    QString address;
    qint64 lastRun = 0;
    // Unset when the page never answered.
    std::optional<int> lastHttpStatus;
    // The transfer's error text; empty when the page answered.
    QString lastErrorText;

    // The error text, else "HTTP <status>", else "no answer".
    QString lastError() const;
};

// What pruning the live database would remove, made against one exact lot.vl.
struct PrunePlan {
    // The lot.vl the plan was made from; applying refuses any other.
    QString liveSha256;
    // Runs in a row an entry failed or was refused in, counting back from its last.
    int failedRuns = 0;
    // Entries of that lot.vl.
    qint64 livePages = 0;
    // In the order of lot.vl, each address once however often it stands there.
    QList<PruneProposal> entries;
};
