/*
 * Draws a coloured heading band: two labels stacked in a frame whose palette they inherit. The
 * labels stay reachable from outside, so the owning window can name them.
 */
#include "gui/widgets/Banner.h"

#include "core/base/ApplicationInfo.h"

#include <QVBoxLayout>

Banner::Banner(QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(ApplicationInfo::title(), this))
    , m_publisher(new QLabel(ApplicationInfo::publisher(), this))
{
    // A child widget does not paint its own background by default; without this the blue would not
    // show.
    setAutoFillBackground(true);
    QPalette band = palette();
    band.setColor(QPalette::Window, QColor(0, 0, 128));
    // The labels set no palette of their own, so they take this white from the frame.
    band.setColor(QPalette::WindowText, Qt::white);
    setPalette(band);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(13.5);
    m_title->setFont(titleFont);
    QFont publisherFont = m_publisher->font();
    publisherFont.setBold(true);
    m_publisher->setFont(publisherFont);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_publisher);
}
