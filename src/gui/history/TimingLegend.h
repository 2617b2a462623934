#pragma once

#include <QWidget>

// Which colour of the timing bar is which phase: a swatch and a name for each, in the
// order the phases follow each other.
class TimingLegend : public QWidget
{
    Q_OBJECT

public:
    explicit TimingLegend(QWidget *parent = nullptr);
};
