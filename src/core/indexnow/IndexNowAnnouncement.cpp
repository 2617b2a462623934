/*
 * Takes addresses through batches, an optional comparison with the ledger and a submission, while
 * a recorder keeps each answer. add and addFile fill m_batches, keepOnlyChanged rebuilds them from
 * what is due, and start sends them; resume builds its requests from the ledger instead and leaves
 * m_batches alone. The submission's signals arrive in onAnswered and onFinished, which complete
 * m_summary, and finished follows once the recorder has settled. A null m_recorder means the
 * history did not take the announcement, and sending goes on without it.
 */
#include "core/indexnow/IndexNowAnnouncement.h"

#include "core/history/AnnouncementQueries.h"
#include "core/history/HistoryDatabase.h"
#include "core/indexnow/AddressFile.h"
#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/IndexNowPlan.h"
#include "core/indexnow/KeyHealth.h"

#include <QMap>
#include <QSet>

#include <utility>

namespace {

// As the ledger keeps them, so that "only what changed" finds them again.
QStringList normalised(const QStringList &endpoints)
{
    QStringList result;
    for (const QString &endpoint : endpoints)
        result.append(IndexNowAddress::check(endpoint).text());
    result.removeDuplicates();
    return result;
}

QString counted(qsizetype count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

QString IndexNowAnnouncement::Summary::text() const
{
    // The three outcomes add up to the requests: of 5 requests with 3 accepted and 1 not sent, 1
    // is not accepted.
    return QStringLiteral("%1 in %2: %3 accepted, %4 not accepted, %5 not sent%6")
        .arg(counted(addresses, "address", "addresses"))
        .arg(counted(requests, "request", "requests"))
        .arg(accepted)
        .arg(notAccepted())
        .arg(notSent)
        .arg(changedOnly ? QStringLiteral(", %1 skipped as unchanged").arg(skipped) : QString());
}

// m_submission reads the transfer settings from m_locations, not from the parameter, which has
// been moved from by then; m_locations must therefore stay declared before it.
IndexNowAnnouncement::IndexNowAnnouncement(DataLocations locations, const IndexNowSettings &settings, QObject *parent)
    : QObject(parent)
    , m_locations(std::move(locations))
    , m_settings(settings)
    , m_maxWait(settings.maxWait)
    , m_endpoints(settings.endpoints())
    , m_batches(settings.key, settings.keyLocation)
    , m_submission(TransferSettings::read(m_locations))
{
    connect(&m_submission, &IndexNowSubmission::batchFinished, this, &IndexNowAnnouncement::onAnswered);
    connect(&m_submission, &IndexNowSubmission::finished, this, &IndexNowAnnouncement::onFinished);
}

// Members go in reverse order: the submission first, then the recorder, whose destructor ends a
// record still open as interrupted.
IndexNowAnnouncement::~IndexNowAnnouncement() = default;

void IndexNowAnnouncement::setEndpoints(const QStringList &endpoints)
{
    m_endpoints = endpoints;
}

QStringList IndexNowAnnouncement::endpoints() const
{
    return normalised(m_endpoints);
}

Failure IndexNowAnnouncement::settingsProblem() const
{
    return IndexNowSubmission::settingsProblem({m_endpoints, m_settings.key, m_settings.keyLocation, {}});
}

Failure IndexNowAnnouncement::add(const QString &address, const QString &lastmod)
{
    if (const Failure problem = m_batches.add(address))
        return problem;
    if (!lastmod.isEmpty())
        m_lastModified.insert(IndexNowAddress::check(address).text(), lastmod);
    return std::nullopt;
}

Failure IndexNowAnnouncement::addFile(const QString &path)
{
    // Addresses from a file bring no lastmod, so the lookups in m_lastModified give an empty text
    // for them.
    return AddressFile::read(path, m_batches);
}

Failure IndexNowAnnouncement::keepOnlyChanged()
{
    m_summary.changedOnly = true;
    // Counted before the batches are rebuilt, and start keeps this figure: of 10 addresses with 7
    // unchanged, the summary says 10 addresses and 7 skipped while 3 go out.
    m_summary.addresses = m_batches.addressCount();
    QList<AnnouncementLedger::Address> all;
    for (const IndexNowBatch &batch : m_batches.batches()) {
        for (const QString &address : batch.urls())
            all.append({address, m_lastModified.value(address)});
    }
    auto planned = IndexNowPlan::onlyChanged(m_locations.historyFile, endpoints(), std::move(all));
    if (!planned)
        return planned.error();
    m_skipped = std::move(planned.value().skip);
    m_batches = IndexNowBatches(m_settings.key, m_settings.keyLocation);
    // These addresses came out of batches that had accepted them, so the result is not looked at.
    for (const AnnouncementLedger::Address &address : std::as_const(planned.value().send))
        static_cast<void>(m_batches.add(address.address));
    return std::nullopt;
}

// Both start and resume call this before sending, so that a stop or a refused key from an earlier
// round does not colour the new one.
void IndexNowAnnouncement::prepareSubmission()
{
    m_submission.setRetryPolicy(IndexNowRetryPolicy(m_settings.retrySecond));
    m_submission.setMaxWait(m_maxWait);
    m_stopRequested = false;
    m_keyRefused = false;
}

Failure IndexNowAnnouncement::start(AnnouncementStart start)
{
    const QStringList endpoints = this->endpoints();
    if (!m_summary.changedOnly)
        m_summary.addresses = m_batches.addressCount();
    m_summary.skipped = m_skipped.size();
    // Two batches for three endpoints make 6 requests; onFinished replaces the figure with the
    // submission's own.
    m_summary.requests = m_batches.batches().size() * endpoints.size();
    // Checked before the recorder exists, so a refusal leaves no row in the ledger. With nothing
    // to send the settings do not matter, and an announcement whose addresses were all skipped is
    // still recorded.
    if (m_batches.addressCount() > 0) {
        if (const Failure refused = settingsProblem())
            return refused;
    }
    QList<AnnouncementLedger::Address> toSend;
    for (const IndexNowBatch &batch : m_batches.batches()) {
        for (const QString &address : batch.urls())
            toSend.append({address, m_lastModified.value(address)});
    }
    start.keyLocation = m_settings.keyLocation;
    start.addresses = m_summary.addresses;
    start.skipped = m_summary.skipped;
    m_recorder = std::make_unique<AnnouncementRecorder>(m_locations.historyFile);
    // Empties m_skipped, so skippedCount is 0 from here on; the summary took its count above.
    const auto begun = m_recorder->begin(start, endpoints, std::move(toSend), std::exchange(m_skipped, {}));
    if (begun) {
        m_summary.announcement = begun.value();
    } else {
        m_recorder.reset();
        emit notRecorded(begun.error());
    }
    prepareSubmission();
    // onFinished delivers finished through the event loop, so the caller gets this return first.
    if (m_batches.addressCount() == 0) {
        onFinished(IndexNowResult{});
        return std::nullopt;
    }
    if (const Failure refused = m_submission.start(endpoints, m_batches)) {
        // The row was already begun, so it is closed here. The caller learns of the refusal from
        // the returned reason.
        endRecord(RunOutcome::Stopped);
        return refused;
    }
    return std::nullopt;
}

Result<bool> IndexNowAnnouncement::resume(qint64 id)
{
    QString keyLocation;
    QList<AnnouncementQueries::Unsent> unsent;
    {
        // The block lets go of the database before the recorder takes up the same file for
        // writing.
        const auto opened = HistoryDatabase::open(m_locations.historyFile);
        if (!opened)
            return Result<bool>::failure(opened.error());
        const QSqlDatabase database = opened.value()->connection();
        const auto found = AnnouncementQueries::announcement(database, id);
        if (!found)
            return Result<bool>::failure(found.error());
        if (!found.value())
            return Result<bool>::failure(QStringLiteral("There is no announcement %1.").arg(id));
        // A running announcement may still be sending these addresses itself.
        if (found.value()->outcome == QLatin1String("running"))
            return Result<bool>::failure(QStringLiteral("Announcement %1 is still running.").arg(id));
        auto read = AnnouncementQueries::unsent(database, id);
        if (!read)
            return Result<bool>::failure(read.error());
        keyLocation = found.value()->keyLocation;
        unsent = std::move(read.value());
    }

    // The requests as the announcement would have sent them: per service, its batches.
    QMap<QString, IndexNowBatches> perEndpoint;
    QSet<QString> addresses;
    for (const AnnouncementQueries::Unsent &address : std::as_const(unsent)) {
        auto batches = perEndpoint.find(address.endpoint);
        // The key comes from the present settings, but the key location is the one the
        // announcement was recorded with.
        if (batches == perEndpoint.end())
            batches = perEndpoint.insert(address.endpoint, IndexNowBatches(m_settings.key, keyLocation));
        if (const Failure problem = batches->add(address.address))
            return Result<bool>::failure(*problem);
        // A set, since an address left unsent at two services comes up twice but counts as one.
        addresses.insert(address.address);
    }
    QList<IndexNowSubmission::Send> sends;
    for (auto batches = perEndpoint.cbegin(); batches != perEndpoint.cend(); ++batches) {
        for (const IndexNowBatch &batch : batches->batches())
            sends.append({batches.key(), batch});
    }
    // Returns before a recorder is made, so the ledger's record stays as it was.
    if (sends.isEmpty())
        return false;

    // Held locally until the ledger agrees, so a refused resume leaves m_recorder and m_summary
    // untouched.
    auto recorder = std::make_unique<AnnouncementRecorder>(m_locations.historyFile);
    if (const Failure refused = recorder->resume(id))
        return Result<bool>::failure(*refused);
    m_recorder = std::move(recorder);
    m_endpoints = perEndpoint.keys();
    m_summary = Summary{};
    m_summary.announcement = id;
    m_summary.addresses = addresses.size();
    // Three addresses unsent at two services, one batch each, give 3 addresses and 2 requests.
    m_summary.requests = sends.size();
    prepareSubmission();
    if (const Failure refused = m_submission.start(m_settings.key, std::move(sends))) {
        endRecord(RunOutcome::Stopped);
        return Result<bool>::failure(*refused);
    }
    return true;
}

void IndexNowAnnouncement::stop()
{
    // Set before the submission is told, so that onFinished finds it however soon it is called.
    m_stopRequested = true;
    m_submission.stop();
}

QStringList IndexNowAnnouncement::keyWarnings() const
{
    const auto warnings = KeyHealth::warnings(m_locations.historyFile);
    return warnings ? warnings.value() : QStringList();
}

void IndexNowAnnouncement::onAnswered(const IndexNowBatchOutcome &outcome)
{
    // Stays set for the rest of the announcement, even if another service accepts the key.
    if (outcome.status == 403 || outcome.status == 422)
        m_keyRefused = true;
    if (m_recorder)
        m_recorder->record(outcome);
    emit answered(outcome);
}

void IndexNowAnnouncement::onFinished(const IndexNowResult &result)
{
    m_summary.accepted = result.accepted;
    m_summary.notSent = result.notSent;
    m_summary.outOfTime = result.outOfTime;
    m_summary.requests = result.batchCount;
    // Requests left unsent count as stopped even when neither the user nor the bound ended the
    // sending.
    m_summary.stopped = m_stopRequested || result.outOfTime || result.notSent > 0;
    if (!m_recorder) {
        // Queued, because start calls onFinished directly when nothing is to be sent, and finished
        // must not come before start returns.
        QMetaObject::invokeMethod(this, [this] { emitFinished(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // Half a million rows take the writer seconds after an instant last answer: the window
    // keeps drawing meanwhile.
    m_recorder->end(m_summary.stopped ? RunOutcome::Stopped : RunOutcome::Completed);
    m_recorder->finishLater([this](Failure recordFailure) { emitFinished(std::move(recordFailure)); });
    emit recording();
}

void IndexNowAnnouncement::emitFinished(Failure recordFailure)
{
    if (recordFailure)
        m_summary.recordFailure = *recordFailure;
    emit finished(m_summary);
}

// Waits on the spot, unlike onFinished: it serves the refusals in start and resume, whose callers
// get the reason as a return value and a summary that already holds any write failure.
void IndexNowAnnouncement::endRecord(RunOutcome outcome)
{
    if (!m_recorder)
        return;
    m_recorder->end(outcome);
    if (const Failure failure = m_recorder->finish())
        m_summary.recordFailure = *failure;
}
