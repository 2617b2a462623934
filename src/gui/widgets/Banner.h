#pragma once

#include <QFrame>
#include <QLabel>

// The dark-blue band with the product name in large white letters and the publisher below.
class Banner : public QFrame
{
    Q_OBJECT

public:
    explicit Banner(QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    QLabel *publisher() const { return m_publisher; }

private:
    QLabel *m_title;
    QLabel *m_publisher;
};
