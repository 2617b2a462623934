#include "gui/widgets/FontScaledSize.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace FontScaledSize {
namespace {

// Line height in pixels of the font the windows were drawn with: a 9-point sans-serif face
// at 96 dots per inch.
constexpr double DesignFontHeight = 14.0;

} // namespace

double factor(const QWidget *window)
{
    return std::max(1.0, window->fontMetrics().height() / DesignFontHeight);
}

int scaled(const QWidget *window, int designLength)
{
    return int(std::lround(designLength * factor(window)));
}

void fix(QWidget *window, QSize designSize, int extraHeight)
{
    const QSize needed = window->minimumSizeHint();
    window->setFixedSize(std::max(scaled(window, designSize.width()), needed.width()),
                         std::max(scaled(window, designSize.height()) + extraHeight, needed.height()));
}

void fixWidth(QWidget *window, int designWidth)
{
    const int width = std::max(scaled(window, designWidth), window->minimumSizeHint().width());
    window->setFixedSize(width,
                         window->hasHeightForWidth() ? window->heightForWidth(width) : window->sizeHint().height());
}

} // namespace FontScaledSize
