/*
 * Turns the signals of one SubmissionRun into entries of the run history. Each start makes a new
 * RunRecorder, which the target, search-engine, end and IndexNow reports then feed. The recorder
 * stays after the run's end, because late answers still belong to it, and the next start replaces
 * it. The run also asks here which pages to skip, answered from the same history file.
 */
#include "core/workflow/RunRecording.h"

#include "core/history/RunHistory.h"
#include "core/history/TargetRecord.h"
#include "core/net/TransferOutcome.h"
#include "core/run/SubmissionRun.h"
#include "core/settings/RunSettings.h"
#include "core/versions/DatabaseStore.h"

#include <QDateTime>

namespace {

// A phase the request never reached stays unset rather than reading 0.
std::optional<double> reached(double milliseconds)
{
    return milliseconds > 0 ? std::optional<double>(milliseconds) : std::nullopt;
}

TargetRecord targetRecord(qsizetype position, const QString &address, const TransferOutcome &outcome)
{
    TargetRecord target;
    target.position = position;
    target.address = address;
    target.state = outcome.state;
    // A status of 0 means that no HTTP answer came, so the field stays unset.
    if (outcome.httpStatus != 0)
        target.httpStatus = outcome.httpStatus;
    target.error = outcome.errorText;
    // The start is counted back from now, so this must run as the outcome arrives: one reported at
    // 12:00:05.000 with a total of 1500.7 ms started at 12:00:03.500, the fraction being cut off.
    target.startedAt = QDateTime::currentDateTimeUtc().addMSecs(-qint64(outcome.times.total));
    target.nameLookupMs = reached(outcome.times.nameLookup);
    target.connectMs = reached(outcome.times.connect);
    target.tlsMs = reached(outcome.times.tlsHandshake);
    target.firstByteMs = reached(outcome.times.firstByte);
    target.totalMs = reached(outcome.times.total);
    target.bytesReceived = outcome.bytesReceived;
    target.answerExcerpt = TargetRecord::excerptOf(outcome.bodyExcerpt);
    return target;
}

} // namespace

// The parameter is moved from, so the two notifiers take m_locations, which is declared, and so
// initialised, before them. Their callbacks ask for runId() only when they need it, as no recorder
// exists yet.
RunRecording::RunRecording(SubmissionRun &run, FrontEnd frontEnd, DataLocations locations, QObject *parent)
    : QObject(parent)
    , m_run(run)
    , m_frontEnd(frontEnd)
    , m_locations(std::move(locations))
    , m_indexNow(run, m_locations, frontEnd, [this] { return runId(); })
    , m_channels(run, m_locations, frontEnd, [this] { return runId(); })
{
    // m_indexNow connected itself to the run in its constructor, so its slots run before the ones
    // connected here. A notification refused at once can therefore be recorded before endRun.
    connect(&m_indexNow, &IndexNowOnSubmit::finished, this, &RunRecording::onIndexNowFinished);
    connect(&run, &SubmissionRun::started, this, &RunRecording::onStarted);
    connect(&run, &SubmissionRun::targetFinished, this, &RunRecording::onTargetFinished);
    connect(&run, &SubmissionRun::targetSkipped, this, &RunRecording::onTargetSkipped);
    connect(&run, &SubmissionRun::searchEnginesFinished, this, &RunRecording::onSearchEnginesFinished);
    connect(&run, &SubmissionRun::ended, this, &RunRecording::onEnded);
    run.setSkipRule(
        [this](const SiteDetails &details, const EngineList &pages) { return recentlyAccepted(details, pages); });
}

RunRecording::~RunRecording() = default;

// Both values wait for onStarted, so this has to be called before the run starts; a second call
// replaces the first.
void RunRecording::setNextRun(RunKind kind, qint64 parentRun)
{
    m_nextKind = kind;
    m_nextParent = parentRun;
}

// Used up when the run asks its skip rule, not in onStarted.
void RunRecording::setNextRunIgnoresRepostInterval()
{
    m_nextIgnoresRepostInterval = true;
}

// The pages of the run that accepted the same site address within the repost interval. Nothing
// when the interval is off, or when the history cannot tell: the run then posts to every page,
// and the recorder says once that the history is unavailable.
QHash<qsizetype, QDateTime> RunRecording::recentlyAccepted(const SiteDetails &details, const EngineList &pages)
{
    const std::optional<int> hours = RunSettings::read(m_locations).settings.repostAfterHours;
    // The exchange stands first so that the flag is cleared even when the interval is off;
    // otherwise it would carry over to a later run.
    if (std::exchange(m_nextIgnoresRepostInterval, false) || !hours)
        return {};
    const auto database = HistoryDatabase::open(m_locations.historyFile);
    if (!database)
        return {};
    // An interval of 24 hours looks back 86400 seconds from now.
    const auto accepted = RunHistory(database.value())
                              .acceptedSince(details.url,
                                             QDateTime::currentDateTimeUtc().addSecs(-qint64(*hours) * 3600));
    if (!accepted || accepted.value().isEmpty())
        return {};
    QHash<qsizetype, QDateTime> skipped;
    // The history answers by address, the run needs positions counted from 0. An address listed
    // twice is skipped at both places.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const auto found = accepted.value().constFind(pages.at(i));
        if (found != accepted.value().constEnd())
            skipped.insert(i, found.value());
    }
    return skipped;
}

// Still names the last run after its end, which is when the IndexNow notification asks for it.
std::optional<qint64> RunRecording::runId() const
{
    return m_recorder ? m_recorder->runId() : std::nullopt;
}

void RunRecording::onStarted(qsizetype pageCount)
{
    // Given up while the last run's recorder is still here to keep the outcome.
    m_indexNow.stop();
    // Opening the versions keeps lot.vl among them unless it is kept already (cheap then), so
    // that resuming this run finds the database it read however lot.vl changes later. The
    // history being unavailable is the recorder's to report; the run goes on either way.
    static_cast<void>(DatabaseStore::open(m_locations));
    m_recorder = std::make_unique<RunRecorder>(m_locations.historyFile);
    // Connected before beginRun, so that nothing it reports while beginning is lost.
    connect(m_recorder.get(), &RunRecorder::historyUnavailable, this, &RunRecording::historyUnavailable);
    connect(m_recorder.get(), &RunRecorder::targetsWritten, this, &RunRecording::targetsWritten);
    connect(m_recorder.get(), &RunRecorder::targetsUnrecorded, this, &RunRecording::targetsUnrecorded);

    const SiteDetails &details = m_run.details();
    RunStart start;
    start.frontEnd = m_frontEnd;
    // Taking the values resets them: after setNextRun(Resume, 7) this run is recorded as a resume
    // of 7, the following one as All without a parent.
    start.kind = std::exchange(m_nextKind, RunKind::All);
    start.parentRun = std::exchange(m_nextParent, std::nullopt);
    start.title = details.title;
    start.url = details.url;
    start.email = details.email;
    start.category = details.category;
    start.description = details.description;
    // A later resume finds the database by this digest.
    start.databaseSha256 = m_run.databaseSha256();
    start.pages = pageCount;
    m_recorder->beginRun(start);
}

void RunRecording::onTargetFinished(qsizetype position, const QString &address, const TransferOutcome &outcome)
{
    if (m_recorder)
        m_recorder->recordTarget(targetRecord(position, address, outcome));
}

// No request went out, so apart from its place and address the record holds only when the page
// accepted the site earlier.
void RunRecording::onTargetSkipped(qsizetype position, const QString &address, const QDateTime &acceptedAt)
{
    if (!m_recorder)
        return;
    TargetRecord target;
    target.position = position;
    target.address = address;
    target.acceptedEarlierAt = acceptedAt;
    m_recorder->recordTarget(target);
}

void RunRecording::onSearchEnginesFinished(const TransferOutcome &outcome)
{
    if (!m_recorder)
        return;
    const std::optional<int> status = outcome.httpStatus != 0 ? std::optional<int>(outcome.httpStatus) : std::nullopt;
    m_recorder->recordSearchEngines(status, outcome.errorText);
}

void RunRecording::onEnded(bool completed)
{
    if (m_recorder)
        m_recorder->endRun(completed ? RunOutcome::Completed : RunOutcome::Stopped);
}

// Also reached from the stop() in onStarted, with no status and the given-up text as error, while
// m_recorder is still that of the earlier run.
void RunRecording::onIndexNowFinished(const IndexNowOnSubmit::Outcome &outcome)
{
    if (m_recorder)
        m_recorder->recordIndexNow(outcome.httpStatus, outcome.error);
}
