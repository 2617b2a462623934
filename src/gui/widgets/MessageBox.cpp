/*
 * Shows modal messages and Yes/No questions unless an interceptor is installed; then no box is
 * built, and a question returns the interceptor's answer. Both interceptors are process-wide and
 * start empty.
 */
#include "gui/widgets/MessageBox.h"

#include "core/base/ApplicationInfo.h"

namespace MessageBox {
namespace {

Interceptor &interceptor()
{
    // Built at first use, so it exists even when a setter runs during static initialization.
    static Interceptor instance;
    return instance;
}

QuestionInterceptor &questionInterceptor()
{
    static QuestionInterceptor instance;
    return instance;
}

} // namespace

void show(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    if (interceptor()) {
        interceptor()(text, icon);
        return;
    }
    QMessageBox box(icon, ApplicationInfo::title(), text, QMessageBox::Ok, parent);
    box.exec();
}

void setInterceptor(Interceptor replacement)
{
    interceptor() = std::move(replacement);
}

bool ask(QWidget *parent, const QString &text)
{
    if (questionInterceptor())
        return questionInterceptor()(text);
    QMessageBox box(QMessageBox::Question, ApplicationInfo::title(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Anything but Yes, including Escape, counts as a no.
    return box.exec() == QMessageBox::Yes;
}

void setQuestionInterceptor(QuestionInterceptor replacement)
{
    questionInterceptor() = std::move(replacement);
}

} // namespace MessageBox
