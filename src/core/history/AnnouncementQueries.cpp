#include "core/history/AnnouncementQueries.h"

#include "core/history/HistorySql.h"
#include "core/history/HistoryTime.h"
#include "core/history/LastAcceptances.h"
#include "core/history/NativeRows.h"

#include <QSqlQuery>

namespace AnnouncementQueries {

Result<std::optional<Announcement>> announcement(const QSqlDatabase &database, qint64 id)
{
    using Found = Result<std::optional<Announcement>>;
    QSqlQuery query(database);
    if (auto refused = HistorySql::prepare(
            query, QStringLiteral("SELECT outcome, key_location FROM indexnow_announcements WHERE id = ?")))
        return Found::failure(*refused);
    query.addBindValue(id);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read announcement %1").arg(id)))
        return Found::failure(*refused);
    if (!query.next())
        return std::optional<Announcement>();
    return std::optional<Announcement>(Announcement{id, query.value(0).toString(), query.value(1).toString()});
}

Result<QList<Unsent>> unsent(const QSqlDatabase &database, qint64 id)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (auto refused = HistorySql::prepare(query, QStringLiteral("SELECT endpoint, address FROM indexnow_addresses "
                                                                 "WHERE announcement_id = ? AND state = 'unsent' "
                                                                 "ORDER BY endpoint, address")))
        return Result<QList<Unsent>>::failure(*refused);
    query.addBindValue(id);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the unsent addresses")))
        return Result<QList<Unsent>>::failure(*refused);
    QList<Unsent> found;
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString()});
    return found;
}

Result<QList<HostAnswer>> hostAnswers(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // SQLite takes the other columns of a MAX() group from the row that holds the maximum.
    if (auto refused = HistorySql::prepare(query, QStringLiteral(R"(SELECT host, endpoint, http_status,
            transfer_error, started_at, MAX(id),
            (SELECT MIN(later.started_at) FROM indexnow_requests later
             WHERE later.host = last.host AND later.endpoint = last.endpoint
               AND later.http_status IN (403, 422)
               AND later.id > (SELECT MAX(taken.id) FROM indexnow_requests taken
                               WHERE taken.host = last.host AND taken.endpoint = last.endpoint
                                 AND taken.http_status IN (200, 202)))
            FROM indexnow_requests last
            WHERE last.announcement_id IN (SELECT id FROM indexnow_announcements WHERE channel = 'indexnow')
            GROUP BY host, endpoint ORDER BY host, endpoint)")))
        return Result<QList<HostAnswer>>::failure(*refused);
    if (auto refused = HistorySql::exec(query, QStringLiteral("Cannot read the last IndexNow answers")))
        return Result<QList<HostAnswer>>::failure(*refused);
    QList<HostAnswer> found;
    while (query.next()) {
        HostAnswer answer;
        answer.host = query.value(0).toString();
        answer.endpoint = query.value(1).toString();
        answer.httpStatus = query.value(2).toInt();
        answer.transferError = query.value(3).toString();
        answer.answeredAt = HistoryTime::fromText(query.value(4).toString());
        const int status = answer.httpStatus;
        if ((status == 403 || status == 422) && !query.value(6).isNull())
            answer.keyRefusedSince = HistoryTime::fromText(query.value(6).toString());
        found.append(answer);
    }
    return found;
}

LastAcceptance::LastAcceptance(const QSqlDatabase &database, QStringList endpoints, qsizetype expected)
    : m_database(database)
    , m_endpoints(std::move(endpoints))
    , m_expected(expected)
{
}

Result<QDateTime> LastAcceptance::of(const QString &address)
{
    if (!m_loaded) {
        if (auto refused = load())
            return Result<QDateTime>::failure(*refused);
        m_loaded = true;
    }
    const auto accepted = m_accepted.constFind(address);
    if (accepted == m_accepted.constEnd())
        return QDateTime();
    // Each answer's time is shared by all the addresses of its request: read each text once.
    if (accepted.value() != m_lastText) {
        auto time = m_times.constFind(accepted.value());
        if (time == m_times.constEnd())
            time = m_times.insert(accepted.value(), HistoryTime::fromText(accepted.value()));
        m_lastText = time.key();
        m_lastTime = time.value();
    }
    return m_lastTime;
}

// One pass over the last acceptances of these services costs far less than one statement per
// address of a large sitemap. The table holds one row per service and address, so SQLite need
// not group them; the rows of announcements not in it yet come after, read by their key. The
// times are ISO texts of one form, which order as the times do, as MAX() compares them. Read
// natively: half a million rows through QVariant took seconds.
Failure LastAcceptance::load()
{
    QStringList marks;
    for (qsizetype i = 0; i < m_endpoints.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString endpointMarks = marks.join(QStringLiteral(", "));
    m_accepted.reserve(m_expected);
    // The addresses of one request share its time: each text is made once.
    QByteArray lastBytes;
    QString lastText;
    return NativeRows::forEach(
        m_database,
        QStringLiteral("SELECT address, answered_at FROM indexnow_last_accepted WHERE endpoint IN (%1) UNION ALL %2")
            .arg(endpointMarks, LastAcceptances::pendingRowsQuery(endpointMarks)),
        m_endpoints + m_endpoints, [&](const NativeRows::Row &row) {
            const QByteArrayView answered = row.text(1);
            if (answered != lastBytes || lastText.isNull()) {
                lastBytes = answered.toByteArray();
                lastText = QString::fromUtf8(answered);
            }
            QString &latest = m_accepted[QString::fromUtf8(row.text(0))];
            if (lastText > latest)
                latest = lastText;
        });
}

} // namespace AnnouncementQueries
