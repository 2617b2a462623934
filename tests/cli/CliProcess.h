#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <functional>

// velocast-cli run as a child process with the test's environment (its HOME and XDG folders),
// its standard output and standard error kept apart.
class CliProcess
{
public:
    struct Result {
        bool finished = false;
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs to the end, or until the deadline; a process still running then is killed and the
    // result says it did not finish.
    static Result run(const QStringList &arguments, std::chrono::milliseconds deadline = std::chrono::seconds(60));

    ~CliProcess();

    // Set before start(): runs in the child between fork and exec.
    void setChildSetup(std::function<void()> setup) { m_childSetup = std::move(setup); }
    void start(const QStringList &arguments);
    qint64 pid() const { return m_process.processId(); }
    void sendSignal(int signalNumber) const;
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Standard error as far as it has arrived; the event loop must run for more to arrive.
    QByteArray errorSoFar();
    Result waitForEnd(std::chrono::milliseconds deadline = std::chrono::seconds(60));

private:
    QProcess m_process;
    std::function<void()> m_childSetup;
    QByteArray m_err;
};
