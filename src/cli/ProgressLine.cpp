#include "cli/ProgressLine.h"

#include "cli/Console.h"
#include "core/text/TerminalText.h"

#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Erases from the cursor to the end of the line; every terminal since the VT100 knows it.
const QString EraseToEnd = QStringLiteral("\x1b[K");
const QChar Ellipsis(0x2026);
// Below this the address says too little to be worth its place; the time goes first.
constexpr qsizetype LeastAddress = 20;
constexpr qsizetype BarWidth = 20;
// From this width on the bar has room beside everything else.
constexpr qsizetype BarFrom = 120;

} // namespace

ProgressLine::ProgressLine()
    : m_enabled(::isatty(STDERR_FILENO) == 1)
{
    m_clock.start();
    m_tick.setInterval(1s);
    QObject::connect(&m_tick, &QTimer::timeout, [this] {
        if (m_drawn)
            redraw();
    });
}

void ProgressLine::setProgress(qsizetype done, qsizetype total)
{
    m_done = done;
    m_total = total;
    redraw();
}

void ProgressLine::setTally(qsizetype accepted, qsizetype refused, qsizetype failed)
{
    m_accepted = accepted;
    m_refused = refused;
    m_failed = failed;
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
    m_tick.stop();
    if (!m_drawn)
        return;
    Console::errControl(QLatin1Char('\r') + EraseToEnd);
    m_drawn = false;
}

QString ProgressLine::duration(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(hours > 0 ? QStringLiteral("%1").arg(seconds / 60 % 60, 2, 10,
                                                                                    QLatin1Char('0'))
                                                         : QString::number(seconds / 60))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + minutesAndSeconds : minutesAndSeconds;
}

QString ProgressLine::shortened(const QString &address, qsizetype width)
{
    const qsizetype scheme = address.indexOf(QStringLiteral("://"));
    const QString text = scheme > 0 && scheme < 10 ? address.mid(scheme + 3) : address;
    if (text.size() <= width)
        return text;
    if (width <= 1)
        return QString(Ellipsis).left(width);
    // Two thirds for the start, where the host is, the rest for the page's own end.
    const qsizetype head = (width - 1) * 2 / 3;
    const qsizetype tail = width - 1 - head;
    return text.left(head) + Ellipsis + text.right(tail);
}

QString ProgressLine::composed(qsizetype columns, qint64 elapsedSeconds) const
{
    // Three columns stay free: writing into the last one makes some terminals wrap at once, and
    // the "^C" a terminal echoes must not wrap the line, or erasing it would leave half behind.
    const qsizetype room = std::max<qsizetype>(columns - 3, 1);
    const QString count = QStringLiteral("%1/%2").arg(m_done).arg(m_total);
    const QString tally =
        QStringLiteral("%1 accepted, %2 refused, %3 failed").arg(m_accepted).arg(m_refused).arg(m_failed);
    const QString shortTally = QStringLiteral("+%1 -%2 !%3").arg(m_accepted).arg(m_refused).arg(m_failed);
    QString time = duration(elapsedSeconds);
    // The pace so far, once there is one, tells what remains.
    if (m_done > 0 && m_done < m_total)
        time += QStringLiteral(", ~%1 left").arg(duration(elapsedSeconds * (m_total - m_done) / m_done));
    const qsizetype filled = m_total > 0 ? std::min(m_done * BarWidth / m_total, BarWidth) : 0;
    const QString bar = QLatin1Char('[') + QString(filled, QLatin1Char('#'))
                        + QString(BarWidth - filled, QLatin1Char(' ')) + QLatin1Char(']');

    // The fullest line that leaves the address its least, dropping the least needed part first.
    const QList<QStringList> choices{
        {bar, count, tally, time}, {count, tally, time}, {count, shortTally, time}, {count, shortTally}, {count}};
    QString lead;
    for (const QStringList &parts : choices) {
        if (parts.first() == bar && columns < BarFrom)
            continue;
        lead = parts.join(QStringLiteral("  "));
        if (room - lead.size() - 2 >= std::min(LeastAddress, m_address.size()))
            break;
    }
    QString line = lead;
    const qsizetype left = room - line.size() - 2;
    // The address gets what it needs, the status the rest.
    if (left > 0 && !m_address.isEmpty()) {
        line += QStringLiteral("  ") + shortened(m_address, left);
        const qsizetype rest = room - line.size() - 2;
        if (!m_status.isEmpty() && rest > 8)
            line += QStringLiteral("  ") + m_status.left(rest);
    }
    return line.left(room);
}

void ProgressLine::redraw()
{
    if (!m_enabled)
        return;
    if (!m_tick.isActive())
        m_tick.start();
    Console::errControl(QLatin1Char('\r') + composed(terminalColumns(), m_clock.elapsed() / 1000) + EraseToEnd);
    m_drawn = true;
}

int ProgressLine::terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
