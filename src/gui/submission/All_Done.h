#pragma once

#include <QDialog>

class QPlainTextEdit;

// The summary that ends a completed run. "OK" only hides it, so the window stays loaded
// between runs; its text is composed afresh at every showing.
class All_Done : public QDialog
{
    Q_OBJECT

public:
    explicit All_Done(QWidget *parent = nullptr);

    // Shows the summary for pageCount pages modally; returns when the user dismisses it.
    void showFor(qsizetype pageCount);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Command1_Click();

    QPlainTextEdit *m_text1;
};
