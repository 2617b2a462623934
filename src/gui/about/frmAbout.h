#pragma once

#include <QDialog>

class QLabel;

// Shows the program's title, version and what it is for.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    void cmdOK_Click();

private:
    void Form_Load();

    QLabel *m_lblTitle;
    QLabel *m_lblVersion;
};
