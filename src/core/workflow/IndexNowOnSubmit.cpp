#include "core/workflow/IndexNowOnSubmit.h"

#include "core/run/SubmissionRun.h"

#include <utility>

IndexNowOnSubmit::IndexNowOnSubmit(SubmissionRun &run, DataLocations locations, QObject *parent)
    : QObject(parent)
    , m_run(run)
    , m_locations(std::move(locations))
{
    connect(&run, &SubmissionRun::started, this, &IndexNowOnSubmit::onStarted);
    connect(&run, &SubmissionRun::searchEnginesFinished, this, &IndexNowOnSubmit::onSearchEnginesFinished);
    connect(&run, &SubmissionRun::ended, this, &IndexNowOnSubmit::onEnded);
}

void IndexNowOnSubmit::onStarted()
{
    // A notification of the run before that is still out belongs to that run, not this one.
    stop();
    m_address = m_run.details().url;
    m_searchEnginesEnded = false;
}

void IndexNowOnSubmit::onSearchEnginesFinished()
{
    m_searchEnginesEnded = true;
    if (auto due = std::exchange(m_due, std::nullopt))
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
    if (m_searchEnginesEnded)
        send(settings);
    else
        m_due = std::move(settings);
}

void IndexNowOnSubmit::send(const IndexNowSettings &settings)
{
    auto *submission = new IndexNowSubmission(TransferSettings::read(m_locations), this);
    m_answer.reset();
    connect(submission, &IndexNowSubmission::batchFinished, this, &IndexNowOnSubmit::onBatchFinished);
    connect(submission, &IndexNowSubmission::finished, this, [this, submission] {
        // Still reporting: it goes once the event loop is back.
        submission->deleteLater();
        m_submission = nullptr;
        // One address makes one request, and its batchFinished comes first.
        emit finished(m_answer.value_or(Outcome{}));
    });
    const IndexNowSubmission::Request request{settings.endpoint, settings.key, settings.keyLocation, {m_address}};
    if (const auto refused = submission->start(request)) {
        delete submission;
        emit finished({std::nullopt, *refused, QStringLiteral("Nothing sent. %1").arg(*refused)});
        return;
    }
    m_submission = submission;
}

void IndexNowOnSubmit::onBatchFinished(const IndexNowBatchOutcome &batch)
{
    const std::optional<int> status = batch.status != 0 ? std::optional<int>(batch.status) : std::nullopt;
    m_answer = Outcome{status, batch.transferError, batch.text};
}

void IndexNowOnSubmit::stop()
{
    const bool waiting = std::exchange(m_due, std::nullopt).has_value();
    IndexNowSubmission *submission = std::exchange(m_submission, nullptr);
    if (!waiting && !submission)
        return;
    if (submission) {
        // Whatever it still reports is no longer heard.
        submission->disconnect(this);
        submission->stop();
        submission->deleteLater();
    }
    const QString givenUp = QStringLiteral("Given up before the answer came.");
    emit finished({std::nullopt, givenUp, givenUp});
}
