#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

// The one line of progress on a terminal: pages finished of all, how they ended so far, the
// time taken and an estimate of what remains, the address being posted to (its host kept) and
// the run's status text, redrawn in place with a carriage return, once a second while nothing
// else happens, and erased when the run ends. Nothing is drawn when standard error is not a
// terminal, so logs and pipes get only the final line.
class ProgressLine
{
public:
    ProgressLine();

    bool enabled() const { return m_enabled; }
    // Nothing is drawn from now on, terminal or not.
    void disable() { m_enabled = false; }

    void setProgress(qsizetype done, qsizetype total);
    void setTally(qsizetype accepted, qsizetype refused, qsizetype failed);
    void setAddress(const QString &address);
    void setStatus(const QString &status);

    // Clears the line, so that a message or the final line starts at the left margin; the
    // next redraw brings it back.
    void erase();

private:
    // The line as drawn at a terminal of that many columns, for the given seconds taken.
    QString composed(qsizetype columns, qint64 elapsedSeconds) const;
    // "1:05" or "1:02:05".
    static QString duration(qint64 seconds);
    // The address without its scheme, cut in the middle when longer than width, so that its
    // host and its last part stay.
    static QString shortened(const QString &address, qsizetype width);
    void redraw();
    static int terminalColumns();

    bool m_enabled;
    bool m_drawn = false;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    qsizetype m_accepted = 0;
    qsizetype m_refused = 0;
    qsizetype m_failed = 0;
    QString m_address;
    QString m_status;
    QElapsedTimer m_clock;
    QTimer m_tick;
};
