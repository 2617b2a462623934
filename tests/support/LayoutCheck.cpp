#include "support/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace LayoutCheck {
namespace {

QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(), widget->objectName());
}

// The size the widget needs to show its whole text, or an empty size when it shows none.
QSize neededSize(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->wordWrap())
            return {label->minimumSizeHint().width(), label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    // A push button's style asks for a wider minimum than its caption needs; the caption
    // and the frame around it are what must fit.
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        const QSize caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        return {caption.width() + margin, caption.height() + margin};
    }
    // A toolbar button shows its icon with the caption below it.
    if (const auto *tool = qobject_cast<const QToolButton *>(widget);
        tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        const QSize caption = tool->fontMetrics().size(Qt::TextShowMnemonic, tool->text());
        return {std::max(caption.width(), tool->iconSize().width()), caption.height() + tool->iconSize().height()};
    }
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QGroupBox *>(widget))
        return widget->minimumSizeHint();
    // A box lower than its text cuts the letters; its width only decides how much shows. The
    // frameless box inside a drop-down list or a spin box is measured with its owner.
    if (qobject_cast<const QComboBox *>(widget->parentWidget())
        || qobject_cast<const QAbstractSpinBox *>(widget->parentWidget()))
        return {};
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractSpinBox *>(widget))
        return {0, widget->minimumSizeHint().height()};
    // Every tab in view: a tab bar that has to scroll hides some of them.
    if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
        QRect all;
        for (int tab = 0; tab < tabs->count(); ++tab)
            all = all.united(tabs->tabRect(tab));
        return {all.right() + 1, all.bottom() + 1};
    }
    return {};
}

bool isLeaf(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QGroupBox *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTabBar *>(widget);
}

} // namespace

QStringList problems(const QWidget *window)
{
    QStringList found;
    QList<const QWidget *> shown;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isVisibleTo(window) && isLeaf(widget))
            shown.append(widget);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget *widget = shown[i];
        const QSize needed = neededSize(widget);
        if (needed.width() > widget->width() || needed.height() > widget->height())
            found.append(QStringLiteral("%1 needs %2x%3 but has %4x%5")
                             .arg(describe(widget))
                             .arg(needed.width())
                             .arg(needed.height())
                             .arg(widget->width())
                             .arg(widget->height()));
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (!window->rect().contains(inWindow))
            found.append(QStringLiteral("%1 reaches out of the window").arg(describe(widget)));
        for (const QWidget *other : shown.first(i)) {
            if (other->parentWidget() == widget->parentWidget() && other->geometry().intersects(widget->geometry()))
                found.append(QStringLiteral("%1 overlaps %2").arg(describe(widget), describe(other)));
        }
    }
    return found;
}

} // namespace LayoutCheck
