/*
 * Declares a dialog that its parent, if given, owns.
 */
#pragma once

#include <QDialog>

class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);
};
