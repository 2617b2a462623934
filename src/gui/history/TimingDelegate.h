#pragma once

#include <QStyledItemDelegate>

// Draws a target's timing as a bar, a segment per phase in the phase's colour and pattern. Every
// bar is drawn to one scale, the model's ScaleRole (the legend says what a full cell stands
// for), so a 0.5 ms request and a 600 ms one look as different as they are; a request too
// short to show at that scale still gets a sliver.
class TimingDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
