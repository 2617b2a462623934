/*
 * Makes a click on the label's single link and a press of Return or Enter end in the same
 * activated() signal. The signal carries no address, so whoever connects to it must already know
 * which one to open.
 */
#include "gui/widgets/LinkLabel.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

LinkLabel::LinkLabel(const QString &address, QWidget *parent)
    : QLabel(parent)
{
    // The escaping keeps an ampersand or a quote in the address from breaking the markup around
    // it.
    setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline\">%1</a>")
                .arg(address.toHtmlEscaped()));
    setTextFormat(Qt::RichText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLabel::linkActivated, this, &LinkLabel::activated);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit activated();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

// A label draws no focus of its own; without this frame Tab would seem to go nowhere.
void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Limits the frame to the size hint, so a label stretched by its layout is not framed across
    // its empty space.
    option.rect = contentsRect().intersected(QRect(QPoint(0, 0), sizeHint()));
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
