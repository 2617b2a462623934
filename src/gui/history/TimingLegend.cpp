#include "gui/history/TimingLegend.h"

#include "gui/history/TimingPhases.h"

#include <QHBoxLayout>
#include <QLabel>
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
    // The swatch is as tall as a letter, so it grows with the font.
    const int side = fontMetrics().ascent();
    for (int index = 0; index < TimingPhases::Count; ++index) {
        const auto phase = TimingPhases::Phase(index);
        QPixmap swatch(side, side);
        swatch.fill(TimingPhases::colour(phase));
        auto *mark = new QLabel(this);
        mark->setPixmap(swatch);
        auto *name = new QLabel(TimingPhases::name(phase), this);
        name->setObjectName(QStringLiteral("timingLegend_") + TimingPhases::name(phase));
        layout->addSpacing(side / 2);
        layout->addWidget(mark);
        layout->addWidget(name);
        names.append(TimingPhases::name(phase));
    }
    layout->addStretch();
    setAccessibleName(QStringLiteral("Timing bar colours, in order: ") + names.join(QStringLiteral(", ")));
}
