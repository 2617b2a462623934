/*
 * Describes the targets table once, as a list that ties each SQL column to the member of
 * TargetRecord it holds. Most columns map straight to a member, run_id is declared as absent from
 * the record, and verdict is computed from the record by a function. Code that needs the columns,
 * such as the CSV export, takes them from this one description.
 */
#include "core/history/TargetColumns.h"

namespace TargetColumns {

// The description is built on the first call and shared by all later ones; C++ makes that first
// construction safe between threads, and the reference stays valid until the program exits.
const HistoryTable<TargetRecord> &table()
{
    using namespace HistoryColumns;
    using T = TargetRecord;
    // The constraints work with the record's defaults. A record whose position was left at 0 fails
    // the CHECK, while an unset state passes as NULL, because SQLite refuses a row only when a
    // CHECK is false. The primary key allows a position once per run, so the same position may
    // occur in different runs.
    static const HistoryTable<T> targets(
        QStringLiteral("targets"),
        {
            notInRecord<T>(QStringLiteral("run_id"),
                           QStringLiteral("INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE")),
            field<T>(QStringLiteral("position"), QStringLiteral("INTEGER NOT NULL CHECK (position >= 1)"),
                     &T::position),
            field<T>(QStringLiteral("address"), QStringLiteral("TEXT NOT NULL"), &T::address),
            field<T>(QStringLiteral("state"), QStringLiteral("INTEGER CHECK (state IN (11, 12))"), &T::state),
            // Beside the state it is made from, as the History window shows it.
            derived<T>(QStringLiteral("verdict"),
                       [](const T &target) { return TargetVerdicts::text(target.verdict()); }),
            field<T>(QStringLiteral("http_status"), QStringLiteral("INTEGER"), &T::httpStatus),
            optionalText<T>(QStringLiteral("error"), QStringLiteral("TEXT"), &T::error),
            field<T>(QStringLiteral("started_at"), QStringLiteral("TEXT"), &T::startedAt),
            field<T>(QStringLiteral("name_lookup_ms"), QStringLiteral("REAL"), &T::nameLookupMs),
            field<T>(QStringLiteral("connect_ms"), QStringLiteral("REAL"), &T::connectMs),
            field<T>(QStringLiteral("tls_ms"), QStringLiteral("REAL"), &T::tlsMs),
            field<T>(QStringLiteral("first_byte_ms"), QStringLiteral("REAL"), &T::firstByteMs),
            field<T>(QStringLiteral("total_ms"), QStringLiteral("REAL"), &T::totalMs),
            field<T>(QStringLiteral("bytes_received"), QStringLiteral("INTEGER"), &T::bytesReceived),
            optionalText<T>(QStringLiteral("answer_excerpt"), QStringLiteral("TEXT"), &T::answerExcerpt),
            // Since version 4: set for a page skipped by the repost interval.
            field<T>(QStringLiteral("accepted_earlier_at"), QStringLiteral("TEXT"), &T::acceptedEarlierAt),
        },
        QStringLiteral("PRIMARY KEY (run_id, position)"));
    return targets;
}

} // namespace TargetColumns
