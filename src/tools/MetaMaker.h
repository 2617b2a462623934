/*
 * Declares a QDialog subclass with nothing but its own constructor.
 */
#pragma once

#include <QDialog>

class MetaMaker : public QDialog
{
    Q_OBJECT

public:
    explicit MetaMaker(QWidget *parent = nullptr);
};
