#pragma once

#include "core/site/SiteDetails.h"

#include <QString>

// What the submission run needs of the window that hosts it.
class SubmissionView
{
public:
    virtual ~SubmissionView() = default;

    virtual SiteDetails siteDetails() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    // Running locks the other tabs and the five site fields and swaps "Submit!" for "STOP!",
    // the progress bar and the status line; idle undoes it.
    virtual void setRunning(bool running) = 0;
    virtual void setStatusText(const QString &text) = 0;
    virtual void setProgress(qsizetype value, qsizetype maximum) = 0;
    // Both return once the user has dismissed them.
    virtual void showMessage(const QString &text) = 0;
    virtual void showSummary(qsizetype pageCount) = 0;
};
