/*
 * Paints a table cell as a bar of timing segments whose numbers come from the index through
 * PhasesRole and ScaleRole. The style draws the ordinary cell first, and the segments go on top,
 * left to right in phase order. Without a full set of phases, a total and a scale, the cell stays
 * as the style drew it.
 */
#include "gui/history/TimingDelegate.h"

#include "gui/history/TargetsModel.h"
#include "gui/history/TimingPhases.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

void TimingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // The cell's background, selection and focus frame as every other cell has them.
    const QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QVariantList phases = index.data(TargetsModel::PhasesRole).toList();
    const double scale = index.data(TargetsModel::ScaleRole).toDouble();
    double total = 0;
    for (const QVariant &phase : phases)
        total += phase.toDouble();
    if (phases.size() != TimingPhases::Count || total <= 0 || scale <= 0)
        return;

    const int margin = std::max(2, option.rect.height() / 5);
    const QRectF cell = QRectF(option.rect).adjusted(margin, margin, -margin, -margin);
    const double length = std::max(std::min(total / scale, 1.0) * cell.width(), 1.0);
    painter->save();
    painter->setClipRect(cell);
    double left = cell.left();
    for (int phase = 0; phase < TimingPhases::Count; ++phase) {
        // With a scale of 600 ms, phases adding up to 150 ms and a cell 120 pixels wide, length is
        // 30, and a phase of 75 ms gets 15 of them.
        const double width = phases.at(phase).toDouble() / total * length;
        if (width <= 0)
            continue;
        // A phase of a few microseconds beside a long one stays visible as a sliver.
        TimingPhases::paint(*painter, QRectF(left, cell.top(), std::max(width, 1.0), cell.height()),
                            TimingPhases::Phase(phase));
        // Moves on by the true width, not the widened one, so that several slivers do not add up
        // and stretch the bar.
        left += width;
    }
    painter->restore();
}

QSize TimingDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::max(size.width(), option.fontMetrics.averageCharWidth() * 16));
    return size;
}
