#pragma once

#include "cli/Listing.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

class IndexNowAnnouncement;
struct IndexNowBatchOutcome;
class SignalPipe;

// What "indexnow submit" and "indexnow resume" show of an announcement while it runs: every
// answer as it comes (a line, or a CSV row or JSON object with --format), then the summary on
// standard error. The first SIGINT or SIGTERM sends nothing more; a second gives the request
// out up. Returns the exit status: 0 when every request was accepted, 1 otherwise, 130 after a
// signal.
class AnnouncementRun
{
public:
    // The fields of each answer's CSV row and JSON object, named as the ledger's columns.
    static const QList<Listing::Column> &answerColumns();

    AnnouncementRun(IndexNowAnnouncement &announcement, SignalPipe &signalPipe, Listing::Format format);

    // start starts the announcement; it returns an exit status when it did not (its reason
    // already said).
    int run(const std::function<std::optional<int>()> &start);

private:
    void show(const IndexNowBatchOutcome &outcome);
    // Prints the summary; the exit status.
    int finish(bool interrupted);

    IndexNowAnnouncement &m_announcement;
    SignalPipe &m_signals;
    Listing m_answers;
    Listing::Format m_format;
};
