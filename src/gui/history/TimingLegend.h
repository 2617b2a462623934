#pragma once

#include <QWidget>

class QLabel;

// Which colour and pattern of the timing bar is which phase, in the order the phases follow
// each other, and the time a full-width bar stands for: every bar of the table shares it.
class TimingLegend : public QWidget
{
    Q_OBJECT

public:
    explicit TimingLegend(QWidget *parent = nullptr);

public slots:
    // 0 when no row has a time.
    void setScale(double ms);

private:
    QLabel *m_scale = nullptr;
};
