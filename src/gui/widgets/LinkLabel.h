#pragma once

#include <QLabel>

// A label drawn as a hyperlink to one address. A click on it opens the address, and so does
// Enter once Tab has brought the focus to it, so the keyboard reaches it like a button.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    LinkLabel(const QString &address, QWidget *parent = nullptr);

signals:
    void activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
