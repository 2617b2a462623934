#pragma once

#include <QSize>

class QWidget;

// The fixed-size windows keep their drawn size at the font they were laid out for and grow
// with a larger one (a bigger desktop font or a higher font DPI), so no caption is cut and
// no field slides under another. They never shrink below their drawn size.
namespace FontScaledSize {

// How much larger the window's font is than the design font; 1 at the design font or below.
double factor(const QWidget *window);

// A length of the design scaled by the factor.
int scaled(const QWidget *window, int designLength);

// Fixes the window's size: the design size scaled by the factor, or more where the layout
// needs more. The extra height, for a part that grows with the font by itself such as a
// menu bar, is added unscaled.
void fix(QWidget *window, QSize designSize, int extraHeight = 0);

// Fixes the window's width as above and its height to what the layout wants at that width.
void fixWidth(QWidget *window, int designWidth);

} // namespace FontScaledSize
