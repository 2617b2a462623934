#pragma once

#include "cli/Listing.h"
#include "core/announce/ChannelRecorder.h"
#include "core/announce/ServiceAnswer.h"
#include "core/base/Failure.h"

#include <QEventLoop>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SignalPipe;

// Sends a ping of the update services, or a publish to a feed's hubs, for the command line and
// waits for the end: every answer a row on standard output (and in the ledger), the tally on
// standard error. The first Ctrl+C lets the call that is out get its answer and sends nothing
// after it; a second one gives that call up. The exit status: 0 when every service accepted,
// 1 otherwise, 2 when nothing could be sent, 130 when stopped.
class ChannelRun
{
public:
    // recorder may be null: the history is unavailable, which was said already.
    ChannelRun(ChannelRecorder *recorder, SignalPipe &signalPipe, Listing::Format format, bool withMethod);

    // The history could not take the announcement after all: nothing more is recorded.
    void dropRecorder() { m_recorder = nullptr; }

    // Channel is UpdateServicePing or WebSubPublish; start starts it. what names the services
    // in the tally ("update service", "hub").
    template<typename Channel> int run(Channel &channel, const std::function<Failure()> &start, const char *what)
    {
        QEventLoop loop;
        std::optional<ChannelResult> result;
        QObject::connect(&channel, &Channel::answered, &loop, [this](const ServiceAnswer &answer) { show(answer); });
        QObject::connect(&channel, &Channel::finished, &loop, [&](const ChannelResult &ended) {
            result = ended;
            loop.quit();
        });
        bool stopRequested = false;
        const QMetaObject::Connection onSignal = watchSignals([&] {
            if (std::exchange(stopRequested, true))
                channel.stop();
        });
        QObject::connect(&channel, &Channel::answered, &loop, [&](const ServiceAnswer &) {
            if (stopRequested)
                channel.stop();
        });
        if (const Failure refused = start()) {
            QObject::disconnect(onSignal);
            return refusal(*refused);
        }
        if (!result)
            loop.exec();
        QObject::disconnect(onSignal);
        return finish(*result, stopRequested, what);
    }

private:
    QMetaObject::Connection watchSignals(const std::function<void()> &onSignal);
    void show(const ServiceAnswer &answer);
    int refusal(const QString &reason);
    int finish(const ChannelResult &result, bool interrupted, const char *what);

    ChannelRecorder *m_recorder;
    SignalPipe &m_signals;
    Listing m_listing;
    bool m_withMethod;
};
