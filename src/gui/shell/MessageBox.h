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

} // namespace MessageBox
