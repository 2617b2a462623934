#include "core/history/RunRecorder.h"

RunRecorder::RunRecorder(QString databasePath, QObject *parent)
    : QObject(parent), m_databasePath(std::move(databasePath))
{
    m_flushTimer.setInterval(std::chrono::seconds(1));
    connect(&m_flushTimer, &QTimer::timeout, this, &RunRecorder::flush);
}

RunRecorder::~RunRecorder()
{
    // A run torn down without its ending (its window closed mid-run) keeps its rows and is
    // interrupted; there is no one left to tell when that fails.
    if (!m_ledger || !m_runId || m_ended)
        return;
    if (!m_buffer.isEmpty() && m_ledger->appendTargets(*m_runId, m_buffer))
        return;
    (void)m_ledger->endRun(*m_runId, RunOutcome::Interrupted);
}

std::optional<qint64> RunRecorder::beginRun(const RunStart &run)
{
    auto opened = HistoryDatabase::open(m_databasePath);
    if (!opened) {
        giveUp(opened.error());
        return std::nullopt;
    }
    m_ledger = std::make_unique<RunLedger>(opened.value());
    const auto begun = m_ledger->beginRun(run);
    if (!begun) {
        giveUp(begun.error());
        return std::nullopt;
    }
    m_runId = begun.value();
    m_rowsWritten = 0;
    m_flushTimer.start();
    return m_runId;
}

void RunRecorder::recordTarget(const TargetRecord &target)
{
    if (m_ledger && m_runId)
        m_buffer.append(target);
}

void RunRecorder::flush()
{
    write(false);
}

void RunRecorder::write(bool last)
{
    if (!m_ledger || !m_runId || m_buffer.isEmpty())
        return;
    if (auto refused = m_ledger->appendTargets(*m_runId, m_buffer)) {
        // The rows stay buffered for the next turn.
        if (!last && m_ledger->lastAppendWasBusy() && ++m_busyFlushes < MaxBusyFlushes)
            return;
        giveUp(*refused);
        return;
    }
    m_busyFlushes = 0;
    m_rowsWritten += m_buffer.size();
    m_buffer.clear();
    emit targetsWritten(*m_runId, m_rowsWritten);
}

void RunRecorder::endRun(RunOutcome outcome)
{
    m_flushTimer.stop();
    write(true);
    if (!m_ledger || !m_runId || m_ended)
        return;
    m_ended = true;
    if (auto refused = m_ledger->endRun(*m_runId, outcome))
        giveUp(*refused);
}

void RunRecorder::recordSearchEngines(std::optional<int> httpStatus, const QString &error)
{
    if (!m_ledger || !m_runId)
        return;
    if (auto refused = m_ledger->recordSearchEngines(*m_runId, httpStatus, error))
        giveUp(*refused);
}

void RunRecorder::setFlushInterval(std::chrono::milliseconds interval)
{
    m_flushTimer.setInterval(interval);
}

void RunRecorder::giveUp(const QString &reason)
{
    m_flushTimer.stop();
    m_buffer.clear();
    m_ledger.reset();
    if (m_reported)
        return;
    m_reported = true;
    emit historyUnavailable(reason);
}
