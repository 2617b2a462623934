/*
 * Lays out one row that explains the timing bars: a caption, a swatch and name for each phase, and
 * a label for what a full bar stands for. The swatches are drawn by TimingPhases::paint, as the
 * bars in the table are, so the two match. The constructor builds the parts once; afterwards
 * setScale changes just the last label.
 */
#include "gui/history/TimingLegend.h"

#include "gui/history/TimingPhases.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

TimingLegend::TimingLegend(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("timingLegend"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("Timing:"), this);
    caption->setObjectName(QStringLiteral("timingLegendCaption"));
    layout->addWidget(caption);
    QStringList names;
    // The swatch is as tall as a letter, so it grows with the font, and wide enough to show
    // its pattern.
    const int side = fontMetrics().ascent();
    for (int index = 0; index < TimingPhases::Count; ++index) {
        const auto phase = TimingPhases::Phase(index);
        QPixmap swatch(side * 2, side);
        swatch.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label.
            QPainter painter(&swatch);
            TimingPhases::paint(painter, QRectF(swatch.rect()), phase);
        }
        auto *mark = new QLabel(this);
        mark->setPixmap(swatch);
        auto *name = new QLabel(TimingPhases::name(phase), this);
        name->setObjectName(QStringLiteral("timingLegend_") + TimingPhases::name(phase));
        layout->addSpacing(side / 2);
        layout->addWidget(mark);
        layout->addWidget(name);
        names.append(TimingPhases::name(phase));
    }
    m_scale = new QLabel(this);
    m_scale->setObjectName(QStringLiteral("timingLegendScale"));
    layout->addSpacing(side);
    layout->addWidget(m_scale);
    // The swatches carry no text of their own, so the phase names are also given together, in bar
    // order, to screen readers.
    setAccessibleName(QStringLiteral("Timing bar colours and patterns, in order: ") + names.join(QStringLiteral(", ")));
    // m_scale must exist by now, since setScale writes to it without a check.
    setScale(0);
}

// Zero, as given when no row has a time, clears both the text and the tooltip.
void TimingLegend::setScale(double ms)
{
    m_scale->setText(ms > 0 ? QStringLiteral("full width: %1").arg(TimingPhases::milliseconds(ms)) : QString());
    m_scale->setToolTip(ms > 0 ? QStringLiteral("Every bar is drawn to the same scale: a bar across the whole cell "
                                                "took %1, the longest request shown.")
                                     .arg(TimingPhases::milliseconds(ms))
                               : QString());
}
