#pragma once

#include "gui/shell/MessageBox.h"

#include <QList>
#include <QString>

#include <functional>

// Records every message the program shows instead of opening a modal box; an optional
// reaction runs at the moment a message would have been on screen.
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
    }
    ~MessageRecorder() { MessageBox::setInterceptor({}); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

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
    std::function<void(const QString &)> m_onMessage;
};
