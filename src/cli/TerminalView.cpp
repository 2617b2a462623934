#include "cli/TerminalView.h"

#include "cli/Console.h"

TerminalView::TerminalView(SiteDetails details)
    : m_details(std::move(details))
{
}

// A terminal has no title bar of ours to put the site's title in.
void TerminalView::setCaption(const QString &) {}

void TerminalView::setRunning(bool running)
{
    if (!running)
        m_progress.erase();
}

void TerminalView::setStatusText(const QString &text)
{
    m_progress.setStatus(text);
}

void TerminalView::setProgress(qsizetype value, qsizetype maximum)
{
    m_progress.setProgress(value, maximum);
}

void TerminalView::showMessage(const QString &text)
{
    if (m_quiet)
        return;
    m_progress.erase();
    Console::err(text + QLatin1Char('\n'));
}

void TerminalView::showSummary(qsizetype) {}
