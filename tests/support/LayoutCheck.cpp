#include "support/LayoutCheck.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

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
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QGroupBox *>(widget))
        return widget->minimumSizeHint();
    return {};
}

bool isLeaf(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QGroupBox *>(widget);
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
            if (other->parentWidget() == widget->parentWidget()
                && other->geometry().intersects(widget->geometry()))
                found.append(QStringLiteral("%1 overlaps %2").arg(describe(widget), describe(other)));
        }
    }
    return found;
}

} // namespace LayoutCheck
