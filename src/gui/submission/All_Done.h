#pragma once

#include <QDialog>

#include <functional>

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

    // Runs once each showing is on screen and modal, in place of a person: tests read the
    // summary and press "OK" there instead of watching for the window. Empty removes it.
    using ShownHook = std::function<void(All_Done &summary)>;
    static void setShownHook(ShownHook hook);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Command1_Click();

    QPlainTextEdit *m_text1;
};
