#pragma once

#include "cli/ProgressLine.h"
#include "core/run/SubmissionView.h"

// The submission run's view on a terminal: the status text and the progress go to the
// progress line, messages to standard error. Nothing waits for a person, so a message never
// holds the run, and the window's summary box has no counterpart (the command prints its own
// last line).
class TerminalView : public SubmissionView
{
public:
    explicit TerminalView(SiteDetails details);

    ProgressLine &progressLine() { return m_progress; }
    // Keeps the run's own messages to itself; errors are said elsewhere.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    SiteDetails siteDetails() const override { return m_details; }
    void setCaption(const QString &caption) override;
    void setRunning(bool running) override;
    void setStatusText(const QString &text) override;
    void setProgress(qsizetype value, qsizetype maximum) override;
    void showMessage(const QString &text) override;
    void showSummary(qsizetype pageCount) override;

private:
    SiteDetails m_details;
    ProgressLine m_progress;
    bool m_quiet = false;
};
