#include "core/workflow/IndexNowOnSubmit.h"

#include "core/indexnow/IndexNowAddress.h"
#include "core/run/SubmissionRun.h"

#include <utility>

IndexNowOnSubmit::IndexNowOnSubmit(SubmissionRun &run, DataLocations locations, FrontEnd frontEnd,
                                   std::function<std::optional<qint64>()> runId, QObject *parent)
    : QObject(parent)
    , m_run(run)
    , m_locations(std::move(locations))
    , m_frontEnd(frontEnd)
    , m_runId(std::move(runId))
{
    connect(&run, &SubmissionRun::started, this, &IndexNowOnSubmit::onStarted);
    connect(&run, &SubmissionRun::searchEnginesFinished, this, &IndexNowOnSubmit::onSearchEnginesFinished);
    connect(&run, &SubmissionRun::ended, this, &IndexNowOnSubmit::onEnded);
}

IndexNowOnSubmit::~IndexNowOnSubmit() = default;

void IndexNowOnSubmit::onStarted()
{
    // A notification of the run before that is still out belongs to that run, not this one.
    stop();
    m_address = m_run.details().url;
    m_moment.runStarted();
}

void IndexNowOnSubmit::onSearchEnginesFinished()
{
    if (const auto due = m_moment.searchEnginesEnded())
        send(*due);
}

void IndexNowOnSubmit::onEnded(bool completed)
{
    if (!completed)
        return;
    // Read now, so that a change made in the IndexNow window during the run applies to it.
    IndexNowSettings settings = IndexNowSettings::read(m_locations);
    if (!settings.onSubmit || settings.key.isEmpty())
        return;
    if (const auto due = m_moment.runCompleted(std::move(settings)))
        send(*due);
}

void IndexNowOnSubmit::send(const IndexNowSettings &settings)
{
    auto *submission = new IndexNowSubmission(TransferSettings::read(m_locations), this);
    submission->setRetryPolicy(IndexNowRetryPolicy(settings.retrySecond));
    submission->setMaxWait(settings.maxWait);
    m_answer.reset();
    connect(submission, &IndexNowSubmission::batchFinished, this, &IndexNowOnSubmit::onBatchFinished);
    connect(submission, &IndexNowSubmission::finished, this, [this, submission](const IndexNowResult &result) {
        // Still reporting: it goes once the event loop is back.
        submission->deleteLater();
        m_submission = nullptr;
        if (m_recorder)
            m_recorder->end(result.notSent > 0 ? RunOutcome::Stopped : RunOutcome::Completed);
        // The last batchFinished, the request's final answer, comes first.
        emit finished(m_answer.value_or(Outcome{}));
    });
    const IndexNowSubmission::Request request{settings.endpoints(), settings.key, settings.keyLocation, {m_address}};
    if (const auto refused = submission->start(request)) {
        delete submission;
        emit finished({std::nullopt, *refused, QStringLiteral("Nothing sent. %1").arg(*refused)});
        return;
    }
    m_submission = submission;
    record(settings);
}

void IndexNowOnSubmit::record(const IndexNowSettings &settings)
{
    AnnouncementStart start;
    start.frontEnd = m_frontEnd;
    start.source = AnnouncementSource::AfterRun;
    start.runId = m_runId ? m_runId() : std::nullopt;
    start.keyLocation = settings.keyLocation;
    start.addresses = 1;
    QStringList endpoints;
    for (const QString &endpoint : settings.endpoints())
        endpoints.append(IndexNowAddress::check(endpoint).text());
    m_recorder = std::make_unique<AnnouncementRecorder>(m_locations.historyFile);
    // The run's row keeps the answer whatever happens here; a history that cannot take the
    // announcement has already said so through the run.
    if (!m_recorder->begin(start, endpoints, {{IndexNowAddress::check(m_address).text(), {}}}, {}))
        m_recorder.reset();
}

void IndexNowOnSubmit::onBatchFinished(const IndexNowBatchOutcome &batch)
{
    if (m_recorder)
        m_recorder->record(batch);
    const std::optional<int> status = batch.status != 0 ? std::optional<int>(batch.status) : std::nullopt;
    m_answer = Outcome{status, batch.transferError, batch.text};
}

void IndexNowOnSubmit::stop()
{
    const bool waiting = m_moment.cancel();
    IndexNowSubmission *submission = std::exchange(m_submission, nullptr);
    if (!waiting && !submission)
        return;
    if (submission) {
        // Whatever it still reports is no longer heard.
        submission->disconnect(this);
        submission->stop();
        submission->deleteLater();
        if (m_recorder)
            m_recorder->end(RunOutcome::Stopped);
    }
    const QString givenUp = QStringLiteral("Given up before the answer came.");
    emit finished({std::nullopt, givenUp, givenUp});
}
