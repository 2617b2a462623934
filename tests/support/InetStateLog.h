#pragma once

#include "core/net/Inet.h"

#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>
#include <functional>

// Records the states a transfer component reports, with ResponseCode and ResponseInfo as they
// read at each final state; an optional reaction runs inside the slot.
class InetStateLog
{
public:
    struct Final {
        int state;
        int code;
        QString info;
    };

    explicit InetStateLog(Inet &inet)
    {
        m_connection = QObject::connect(&inet, &Inet::StateChanged, &inet, [this, &inet](int state) {
            states.append(state);
            if (state == icError || state == icResponseCompleted)
                finals.append({state, inet.ResponseCode(), inet.ResponseInfo()});
            if (onState)
                onState(state);
        });
    }

    ~InetStateLog() { QObject::disconnect(m_connection); }
    InetStateLog(const InetStateLog &) = delete;
    InetStateLog &operator=(const InetStateLog &) = delete;

    bool ended(qsizetype requests = 1) const { return finals.size() >= requests; }

    QList<int> states;
    QList<Final> finals;
    std::function<void(int)> onState;

private:
    QMetaObject::Connection m_connection;
};
