#pragma once

#include <QString>

// The one line of progress on a terminal: a bar, "k/N", the address being posted to and the
// run's status text, redrawn in place with a carriage return and erased when the run ends.
// Nothing is drawn when standard error is not a terminal, so logs and pipes get only the
// final line.
class ProgressLine
{
public:
    ProgressLine();

    bool enabled() const { return m_enabled; }

    void setProgress(qsizetype done, qsizetype total);
    void setAddress(const QString &address);
    void setStatus(const QString &status);

    // Clears the line, so that a message or the final line starts at the left margin; the
    // next redraw brings it back.
    void erase();

private:
    void redraw();
    static int terminalColumns();

    bool m_enabled;
    bool m_drawn = false;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    QString m_address;
    QString m_status;
};
