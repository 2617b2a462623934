#pragma once

#include "core/base/Failure.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class AnnouncementRecorder;
class IndexNowSubmission;
struct IndexNowResult;
class SignalPipe;

// The sending half of "indexnow submit" and "indexnow resume": starts the submission, prints
// every answer as it comes (a line, or a JSON object with --json), records it in the ledger and
// ends with the summary on standard error. Returns the exit status: 0 when every request was
// accepted, 1 otherwise, 130 after SIGINT or SIGTERM.
class AnnouncementRun
{
public:
    struct Counts {
        qsizetype addresses = 0;
        // Left out as unchanged; shown only when skippedShown.
        qsizetype skipped = 0;
        bool skippedShown = false;
        // Each answer's line then names its service.
        bool severalEndpoints = false;
    };

    // recorder may be null: the history could not be opened, and nothing is recorded.
    AnnouncementRun(IndexNowSubmission &submission, AnnouncementRecorder *recorder, SignalPipe &signalPipe, bool json);

    // start starts the submission; its reason, as a usage error, when it refuses.
    int run(const std::function<Failure()> &start, const Counts &counts);
    // Every address was left out as unchanged: the announcement ends at once.
    int nothingToSend(const Counts &counts);

private:
    // Records the end and prints the summary; the exit status.
    int finish(const IndexNowResult &result, bool interrupted, const Counts &counts);

    IndexNowSubmission &m_submission;
    AnnouncementRecorder *m_recorder;
    SignalPipe &m_signals;
    bool m_json;
};
