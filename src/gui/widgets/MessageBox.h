#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message of the program: a modal box with an OK button, titled with the application
// title. Tests install an interceptor to see the messages without a person to dismiss them.
namespace MessageBox {

void show(QWidget *parent, const QString &text, QMessageBox::Icon icon = QMessageBox::NoIcon);

using Interceptor = std::function<void(const QString &text, QMessageBox::Icon icon)>;
// An empty interceptor restores the real message box.
void setInterceptor(Interceptor replacement);

// A question with Yes and No, titled like every message; true for Yes. No is the default
// button, so a hurried Enter never confirms something that cannot be undone.
bool ask(QWidget *parent, const QString &text);

using QuestionInterceptor = std::function<bool(const QString &text)>;
// Tests answer in place of a person; an empty interceptor restores the real question box.
void setQuestionInterceptor(QuestionInterceptor replacement);

} // namespace MessageBox
