#pragma once

#include "gui/widgets/MessageBox.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

// Records every message the program shows instead of opening a modal box; an optional
// reaction runs at the moment a message would have been on screen. Questions are recorded
// with the Question icon and answered from a queue; one without a queued answer gets No.
class MessageRecorder
{
public:
    struct Message {
        QString text;
        QMessageBox::Icon icon;
    };

    MessageRecorder()
    {
        MessageBox::setInterceptor([this](const QString &text, QMessageBox::Icon icon) {
            m_messages.append({text, icon});
            if (m_onMessage)
                m_onMessage(text);
        });
        MessageBox::setQuestionInterceptor([this](const QString &text) {
            m_messages.append({text, QMessageBox::Question});
            if (m_onMessage)
                m_onMessage(text);
            return !m_answers.isEmpty() && m_answers.dequeue();
        });
    }
    ~MessageRecorder()
    {
        MessageBox::setInterceptor({});
        MessageBox::setQuestionInterceptor({});
    }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void answerNext(bool yes) { m_answers.enqueue(yes); }
    void onMessage(std::function<void(const QString &)> reaction) { m_onMessage = std::move(reaction); }
    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const
    {
        QStringList result;
        for (const Message &message : m_messages)
            result.append(message.text);
        return result;
    }

private:
    QList<Message> m_messages;
    QQueue<bool> m_answers;
    std::function<void(const QString &)> m_onMessage;
};
