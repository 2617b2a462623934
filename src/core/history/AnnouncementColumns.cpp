/*
 * Describes three SQLite tables, pairing a column's SQL type and constraints with the record
 * member it fills, so that inserting, selecting and reading a row draw on one list. A row of the
 * first table owns its requests and addresses through their announcement_id, whose cascade deletes
 * them with it. AnnouncementLedger takes its insert statements from the first two tables but fills
 * the third with SQL of its own, so the names and allowed words here have to agree with that SQL.
 * AnnouncementHistory reads and exports through the same descriptions.
 */
#include "core/history/AnnouncementColumns.h"

namespace AnnouncementColumns {

// A notInRecord column has no member to take its value from, so an insert has to name it:
// AnnouncementLedger::begin lists process_id, process_start and in_last_accepted ahead of the
// record, binds them at 0 to 2 and the record from 3 on. The columns reached through nested come
// from the AnnouncementStart the caller gave to begin.
const HistoryTable<AnnouncementRecord> &announcements()
{
    using namespace HistoryColumns;
    using R = AnnouncementRecord;
    using S = AnnouncementStart;
    // Built on the first call and shared by later ones, so a caller may keep the reference. A word
    // column stores an enum as text; text is overloaded per enum, hence qOverload, and a word
    // missing from the CHECK makes SQLite refuse the row. in_last_accepted defaults to 1 for rows
    // that predate it, while begin and reopen write 0. With foreign keys on, deleting a run
    // empties run_id and keeps the announcement.
    static const HistoryTable<R> table(
        QStringLiteral("indexnow_announcements"),
        {
            key<R>(QStringLiteral("id"), &R::id),
            field<R>(QStringLiteral("started_at"), QStringLiteral("TEXT NOT NULL"), &R::startedAt),
            field<R>(QStringLiteral("ended_at"), QStringLiteral("TEXT"), &R::endedAt),
            word<R>(QStringLiteral("outcome"),
                    QStringLiteral("TEXT NOT NULL DEFAULT 'running' "
                                   "CHECK (outcome IN ('running', 'completed', 'stopped', 'interrupted'))"),
                    &R::outcome, qOverload<RunOutcome>(&RunVocabulary::text), &RunVocabulary::outcomeFromText,
                    RunOutcome::Running),
            word<R>(QStringLiteral("front_end"),
                    QStringLiteral("TEXT NOT NULL CHECK (front_end IN ('window', 'command line'))"),
                    nested(&R::start, &S::frontEnd), qOverload<FrontEnd>(&RunVocabulary::text),
                    &RunVocabulary::frontEndFromText, FrontEnd::CommandLine),
            word<R>(QStringLiteral("source"),
                    QStringLiteral("TEXT NOT NULL CHECK (source IN ('addresses', 'file', 'sitemap', 'after run'))"),
                    nested(&R::start, &S::source), qOverload<AnnouncementSource>(&AnnouncementVocabulary::text),
                    &AnnouncementVocabulary::sourceFromText, AnnouncementSource::Addresses),
            field<R>(QStringLiteral("run_id"), QStringLiteral("INTEGER REFERENCES runs(id) ON DELETE SET NULL"),
                     nested(&R::start, &S::runId)),
            optionalText<R>(QStringLiteral("source_name"), QStringLiteral("TEXT"), nested(&R::start, &S::sourceName)),
            optionalText<R>(QStringLiteral("key_location"), QStringLiteral("TEXT"), nested(&R::start, &S::keyLocation)),
            field<R>(QStringLiteral("addresses"), QStringLiteral("INTEGER NOT NULL"), nested(&R::start, &S::addresses)),
            field<R>(QStringLiteral("skipped"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"),
                     nested(&R::start, &S::skipped)),
            // Which process writes a running announcement, to tell a killed one from a live one.
            notInRecord<R>(QStringLiteral("process_id"), QStringLiteral("INTEGER")),
            notInRecord<R>(QStringLiteral("process_start"), QStringLiteral("TEXT")),
            // Added in version 5, last so that a file upgraded in place has the same order.
            word<R>(QStringLiteral("channel"),
                    QStringLiteral("TEXT NOT NULL DEFAULT 'indexnow' "
                                   "CHECK (channel IN ('indexnow', 'ping', 'websub'))"),
                    nested(&R::start, &S::channel), qOverload<AnnouncementChannel>(&AnnouncementVocabulary::text),
                    &AnnouncementVocabulary::channelFromText, AnnouncementChannel::IndexNow),
            // Added in version 7: whether indexnow_last_accepted holds this one's acceptances.
            notInRecord<R>(QStringLiteral("in_last_accepted"),
                           QStringLiteral("INTEGER NOT NULL DEFAULT 1 CHECK (in_last_accepted IN (0, 1))")),
        });
    return table;
}

// The attempt's accepted, unreadable, final and urlLines have no column here.
// AnnouncementLedger::recordAttempt turns them into rows and states of indexnow_addresses instead,
// so this table alone does not tell which addresses a request carried.
const HistoryTable<AnnouncementAttempt> &requests()
{
    using namespace HistoryColumns;
    using A = AnnouncementAttempt;
    // AnnouncementQueries::hostAnswers takes the row with the highest id as the latest answer of a
    // host and endpoint, so rows have to be inserted in the order the answers came. http_status
    // stays NULL for an attempt without a status.
    static const HistoryTable<A> table(
        QStringLiteral("indexnow_requests"),
        {
            key<A>(QStringLiteral("id"), &A::id),
            notInRecord<A>(QStringLiteral("announcement_id"),
                           QStringLiteral("INTEGER NOT NULL REFERENCES indexnow_announcements(id) ON DELETE CASCADE")),
            field<A>(QStringLiteral("endpoint"), QStringLiteral("TEXT NOT NULL"), &A::endpoint),
            field<A>(QStringLiteral("host"), QStringLiteral("TEXT NOT NULL"), &A::host),
            field<A>(QStringLiteral("addresses"), QStringLiteral("INTEGER NOT NULL"), &A::addresses),
            field<A>(QStringLiteral("attempt"), QStringLiteral("INTEGER NOT NULL CHECK (attempt >= 1)"), &A::attempt),
            field<A>(QStringLiteral("http_status"), QStringLiteral("INTEGER"), &A::httpStatus),
            optionalText<A>(QStringLiteral("reason"), QStringLiteral("TEXT"), &A::reason),
            optionalText<A>(QStringLiteral("transfer_error"), QStringLiteral("TEXT"), &A::transferError),
            optionalText<A>(QStringLiteral("retry_after"), QStringLiteral("TEXT"), &A::retryAfter),
            field<A>(QStringLiteral("started_at"), QStringLiteral("TEXT NOT NULL"), &A::startedAt),
            field<A>(QStringLiteral("total_ms"), QStringLiteral("REAL"), &A::totalMs),
            // Added in version 5.
            optionalText<A>(QStringLiteral("message"), QStringLiteral("TEXT"), &A::message),
        });
    return table;
}

// state is plain text without an enum: its words are spelled out again in AnnouncementLedger and
// in the filter of AnnouncementHistory::addresses, so a new one has to be added there too.
// attempts starts at 0 for a skipped row and at 1 for an answered one: a first answer of 429 that
// is not final, then a final 200, leaves attempts 2, http_status 200 and state 'accepted'.
const HistoryTable<AnnouncedAddress> &addresses()
{
    using namespace HistoryColumns;
    using A = AnnouncedAddress;
    // The ledger's ON CONFLICT names exactly these three key columns, and paging walks endpoint,
    // then address, within one announcement. With address ahead of endpoint in the key, a page
    // would need a sort.
    static const HistoryTable<A> table(
        QStringLiteral("indexnow_addresses"),
        {
            notInRecord<A>(QStringLiteral("announcement_id"),
                           QStringLiteral("INTEGER NOT NULL REFERENCES indexnow_announcements(id) ON DELETE CASCADE")),
            field<A>(QStringLiteral("endpoint"), QStringLiteral("TEXT NOT NULL"), &A::endpoint),
            field<A>(QStringLiteral("address"), QStringLiteral("TEXT NOT NULL"), &A::address),
            optionalText<A>(QStringLiteral("lastmod"), QStringLiteral("TEXT"), &A::lastmod),
            field<A>(QStringLiteral("state"),
                     QStringLiteral("TEXT NOT NULL DEFAULT 'unsent' "
                                    "CHECK (state IN ('unsent', 'accepted', 'refused', 'failed', 'skipped'))"),
                     &A::state),
            field<A>(QStringLiteral("http_status"), QStringLiteral("INTEGER"), &A::httpStatus),
            field<A>(QStringLiteral("attempts"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"), &A::attempts),
            field<A>(QStringLiteral("answered_at"), QStringLiteral("TEXT"), &A::answeredAt),
        },
        QStringLiteral("PRIMARY KEY (announcement_id, endpoint, address)"),
        // Half a million rows per announcement: the key is the table, not a second copy of it.
        QStringLiteral("WITHOUT ROWID"));
    return table;
}

} // namespace AnnouncementColumns
