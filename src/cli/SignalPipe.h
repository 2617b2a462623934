#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <initializer_list>
#include <memory>
#include <vector>

#include <csignal>

// Delivers SIGINT and SIGTERM to the Qt thread: the handler only writes a byte to a pipe,
// which is all a signal handler may safely do, and a notifier reads it in the event loop. One
// at a time; the previous handlers come back when it goes.
class SignalPipe : public QObject
{
    Q_OBJECT

public:
    explicit SignalPipe(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~SignalPipe() override;
    SignalPipe(const SignalPipe &) = delete;
    SignalPipe &operator=(const SignalPipe &) = delete;

signals:
    void received(int signalNumber);

private:
    static void handle(int signalNumber);
    void readPending();

    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::pair<int, struct sigaction>> m_previous;
};
