#pragma once

#include <QStyledItemDelegate>

// Draws a target's timing as one bar across its cell, a segment per phase in the phase's
// colour. Each bar shows where its own request's time went; the total time column beside
// it tells how long that was, so one time-out does not squeeze every other bar to nothing.
class TimingDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
