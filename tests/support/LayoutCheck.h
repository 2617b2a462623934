#pragma once

#include <QStringList>

class QWidget;

namespace LayoutCheck {

// Texts that do not fit their widget, widgets reaching out of the window and overlapping
// siblings in a shown window, each described in one line; empty when the layout is tidy.
QStringList problems(const QWidget *window);

} // namespace LayoutCheck
