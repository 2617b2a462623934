#pragma once

#include <QDialog>

class Inet;
class QLabel;
class QLineEdit;
class QPushButton;
class Shell;

// The first window of every start: offers to download the engine database, then leads on to
// the main window with "Next" (after a download) or "Skip".
class Update : public QDialog
{
    Q_OBJECT

public:
    explicit Update(Shell &shell, QWidget *parent = nullptr);

    void Command1_Click();
    void Command2_Click();
    void Command4_Click();
    void Inet1_StateChanged(int state);

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void goToMainWindow();
    void setFetching(bool fetching);

    Shell &m_shell;
    QLabel *m_label3;
    QLabel *m_label6;
    QLabel *m_label1;
    QLabel *m_label4;
    QLineEdit *m_txtStatus;
    QPushButton *m_command1;
    QPushButton *m_command4;
    QPushButton *m_command2;
    Inet *m_inet1;
    bool m_fetching = false;
    // The dialog went away during the fetch: the fetch was given up, nobody is told.
    bool m_abandoned = false;
};
