#include "core/history/RunRecorder.h"

#include <QMetaObject>

#include <utility>

RunRecorder::RunRecorder(QString databasePath, QObject *parent)
    : QObject(parent)
    , m_databasePath(std::move(databasePath))
{
    m_flushTimer.setInterval(std::chrono::seconds(1));
    connect(&m_flushTimer, &QTimer::timeout, this, &RunRecorder::flush);
}

RunRecorder::~RunRecorder()
{
    if (!m_writer)
        return;
    // A run torn down without its ending (its window closed mid-run) keeps its rows and is
    // interrupted; there is no one left to tell when that fails.
    if (!m_ended) {
        handOver();
        m_writer->endRun(RunOutcome::Interrupted);
    }
    // Waits for the writer before this object goes, so its reports never reach a dead object.
    m_writer.reset();
}

std::optional<qint64> RunRecorder::beginRun(const RunStart &run)
{
    // The writer only posts from its thread; the reports are read here, on the recorder's.
    m_writer = std::make_unique<HistoryWriter>(m_databasePath, [this] {
        QMetaObject::invokeMethod(
            this, [this] { deliverReports(); }, Qt::QueuedConnection);
    });
    const auto begun = m_writer->beginRun(run);
    if (!begun) {
        giveUp(begun.error());
        return std::nullopt;
    }
    m_runId = begun.value();
    m_flushTimer.start();
    return m_runId;
}

void RunRecorder::recordTarget(TargetRecord target)
{
    if (m_writer)
        m_buffer.append(std::move(target));
}

void RunRecorder::flush()
{
    if (!m_writer)
        return;
    // The next second of a run brings about as many rows as the last.
    const qsizetype handed = m_buffer.size();
    handOver();
    m_buffer.reserve(handed);
}

void RunRecorder::handOver()
{
    m_writer->write(std::exchange(m_buffer, {}), MaxBusyFlushes);
}

void RunRecorder::endRun(RunOutcome outcome)
{
    m_flushTimer.stop();
    if (!m_writer)
        return;
    handOver();
    if (!m_ended) {
        m_ended = true;
        m_writer->endRun(outcome);
    }
    // A disk that hangs past the wait does not hold the run: the reports then come later.
    if (m_writer->waitUntilIdle(HistoryWriter::LastWriteWait))
        deliverReports();
}

void RunRecorder::recordSearchEngines(std::optional<int> httpStatus, const QString &error)
{
    if (m_writer)
        m_writer->recordSearchEngines(httpStatus, error);
}

void RunRecorder::recordIndexNow(std::optional<int> httpStatus, const QString &error)
{
    if (m_writer)
        m_writer->recordIndexNow(httpStatus, error);
}

void RunRecorder::setFlushInterval(std::chrono::milliseconds interval)
{
    m_flushTimer.setInterval(interval);
}

void RunRecorder::deliverReports()
{
    if (!m_writer)
        return;
    const HistoryWriter::Reports reports = m_writer->takeReports();
    for (const qint64 rows : reports.written)
        emit targetsWritten(*m_runId, rows);
    // The writer keeps the rows and tries again; the front end hears of the trouble once.
    if (reports.failure && !std::exchange(m_reported, true))
        emit historyUnavailable(*reports.failure);
    if (reports.unrecorded)
        emit targetsUnrecorded(*m_runId, *reports.unrecorded);
}

void RunRecorder::giveUp(const QString &reason)
{
    m_flushTimer.stop();
    m_buffer.clear();
    m_writer.reset();
    if (m_reported)
        return;
    m_reported = true;
    emit historyUnavailable(reason);
}
