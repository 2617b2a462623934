#include "cli/ProgressLine.h"

#include "cli/Console.h"
#include "core/text/TerminalText.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int BarWidth = 20;
// Erases from the cursor to the end of the line; every terminal since the VT100 knows it.
const QString EraseToEnd = QStringLiteral("\x1b[K");

// Keeps the end of an address, where the page's own path is, and marks the cut.
QString shortened(const QString &text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    if (width <= 3)
        return text.left(std::max<qsizetype>(width, 0));
    return QStringLiteral("...") + text.right(width - 3);
}

} // namespace

ProgressLine::ProgressLine()
    : m_enabled(::isatty(STDERR_FILENO) == 1)
{
}

void ProgressLine::setProgress(qsizetype done, qsizetype total)
{
    m_done = done;
    m_total = total;
    redraw();
}

void ProgressLine::setAddress(const QString &address)
{
    // On one line, and escaped before it is measured against the terminal's width.
    m_address = TerminalText(address.simplified());
    redraw();
}

void ProgressLine::setStatus(const QString &status)
{
    m_status = TerminalText(status.simplified());
    redraw();
}

void ProgressLine::erase()
{
    if (!m_drawn)
        return;
    Console::errControl(QLatin1Char('\r') + EraseToEnd);
    m_drawn = false;
}

void ProgressLine::redraw()
{
    if (!m_enabled)
        return;
    const qsizetype filled = m_total > 0 ? m_done * BarWidth / m_total : 0;
    const QString bar = QLatin1Char('[') + QString(filled, QLatin1Char('#'))
                        + QString(BarWidth - filled, QLatin1Char(' ')) + QStringLiteral("] ") + QString::number(m_done)
                        + QLatin1Char('/') + QString::number(m_total);
    // One column stays free: writing into the last one makes some terminals wrap at once.
    const qsizetype room = terminalColumns() - 1 - bar.size();
    QString line = bar;
    if (room > 1) {
        // The address gets up to half the room, the status what is left.
        const qsizetype addressRoom = m_status.isEmpty() ? room - 1 : std::min(m_address.size(), (room - 1) / 2);
        const QString address = shortened(m_address, addressRoom);
        line += QLatin1Char(' ') + address;
        const qsizetype statusRoom = room - 1 - address.size() - 1;
        if (!m_status.isEmpty() && statusRoom > 0)
            line += QLatin1Char(' ') + shortened(m_status, statusRoom);
    }
    line = line.left(std::max<qsizetype>(terminalColumns() - 1, 1));
    Console::errControl(QLatin1Char('\r') + line + EraseToEnd);
    m_drawn = true;
}

int ProgressLine::terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
