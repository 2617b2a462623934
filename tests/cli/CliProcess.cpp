/*
 * Runs the command-line program as a child for the tests: start() launches it, sendSignal() and
 * errorSoFar() act while it runs, and waitForEnd() collects the result, killing it at the
 * deadline.
 */
#include "CliProcess.h"

#include <csignal>

#include <sys/types.h>

CliProcess::Result CliProcess::run(const QStringList &arguments, std::chrono::milliseconds deadline)
{
    CliProcess process;
    process.start(arguments);
    return process.waitForEnd(deadline);
}

CliProcess::~CliProcess()
{
    // A failed assertion can leave a test before waitForEnd(), and the child must not outlive it.
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void CliProcess::start(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral(VELOCAST_CLI));
    m_process.setArguments(arguments);
    // The test main has already pointed HOME and the XDG folders at its temporary folder.
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (m_childSetup)
        m_process.setChildProcessModifier(m_childSetup);
    m_process.start();
    m_process.waitForStarted(10000);
}

void CliProcess::sendSignal(int signalNumber) const
{
    const qint64 id = m_process.processId();
    // The id is 0 when no child runs, and kill() with 0 would signal the test's own process group.
    if (id > 0)
        ::kill(pid_t(id), signalNumber);
}

QByteArray CliProcess::errorSoFar()
{
    // Reading empties QProcess's buffer, so the text is gathered in m_err and waitForEnd() still
    // returns what was polled earlier.
    m_err += m_process.readAllStandardError();
    return m_err;
}

CliProcess::Result CliProcess::waitForEnd(std::chrono::milliseconds deadline)
{
    Result result;
    result.finished = m_process.waitForFinished(int(deadline.count()));
    if (!result.finished) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // A child ended by a signal has no exit code of its own and gives -1.
    result.exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    result.out = m_process.readAllStandardOutput();
    result.err = errorSoFar();
    return result;
}
