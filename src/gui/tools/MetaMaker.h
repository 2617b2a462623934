#pragma once

#include <QDialog>

class CrLfTextEdit;
class QLineEdit;

// Turns a page title, keywords and a description into a block of meta tags for the user to
// copy into a web page. Nothing is taken from the main window and nothing is stored.
class MetaMaker : public QDialog
{
    Q_OBJECT

public:
    explicit MetaMaker(QWidget *parent = nullptr);

    void Command1_Click();
    void Command2_Click();

private:
    QLineEdit *m_text1;
    QLineEdit *m_text2;
    QLineEdit *m_text3;
    CrLfTextEdit *m_richTextBox1;
};
