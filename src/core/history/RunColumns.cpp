/*
 * Describes the runs table once, pairing each column's name and SQL type with the record member
 * that holds its value. Both directions go through this description: RunLedger makes its INSERT
 * and binds a new run from it, and RunHistory makes its SELECT list and reads rows back with it.
 * Columns without a member in the record are left to the statements that name them, such as
 * beginRun's two process columns and the query for unrecorded_targets.
 */
#include "core/history/RunColumns.h"

namespace RunColumns {

// Built on the first call and shared by every later one, so the reference stays good for the rest
// of the program. C++ lets only one thread build a function's static while others wait.
const HistoryTable<RunRecord> &table()
{
    using namespace HistoryColumns;
    using R = RunRecord;
    using S = RunStart;
    // A word column is checked twice: RunVocabulary turns the value into text, and the CHECK takes
    // only the words listed. A new outcome, front end or kind therefore needs its word in both
    // places, or the statement storing it is refused. A file already made keeps the CHECK its
    // table was created with, so changing the text here does not change that file. Members reached
    // through nested() live in the RunStart inside the record.
    static const HistoryTable<R> runs(
        QStringLiteral("runs"),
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
                    &RunVocabulary::frontEndFromText, FrontEnd::Window),
            word<R>(QStringLiteral("kind"),
                    QStringLiteral("TEXT NOT NULL CHECK (kind IN ('all', 'not accepted', 'resume'))"),
                    nested(&R::start, &S::kind), qOverload<RunKind>(&RunVocabulary::text), &RunVocabulary::kindFromText,
                    RunKind::All),
            field<R>(QStringLiteral("parent_run"), QStringLiteral("INTEGER REFERENCES runs(id) ON DELETE SET NULL"),
                     nested(&R::start, &S::parentRun)),
            field<R>(QStringLiteral("title"), QStringLiteral("TEXT NOT NULL"), nested(&R::start, &S::title)),
            field<R>(QStringLiteral("url"), QStringLiteral("TEXT NOT NULL"), nested(&R::start, &S::url)),
            field<R>(QStringLiteral("email"), QStringLiteral("TEXT NOT NULL"), nested(&R::start, &S::email)),
            field<R>(QStringLiteral("category"), QStringLiteral("TEXT NOT NULL"), nested(&R::start, &S::category)),
            field<R>(QStringLiteral("description"), QStringLiteral("TEXT NOT NULL"),
                     nested(&R::start, &S::description)),
            optionalText<R>(QStringLiteral("database_sha256"), QStringLiteral("TEXT"),
                            nested(&R::start, &S::databaseSha256)),
            field<R>(QStringLiteral("pages"), QStringLiteral("INTEGER NOT NULL"), nested(&R::start, &S::pages)),
            field<R>(QStringLiteral("accepted"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"), &R::accepted),
            field<R>(QStringLiteral("refused"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"), &R::refused),
            field<R>(QStringLiteral("failed"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"), &R::failed),
            field<R>(QStringLiteral("search_engines_status"), QStringLiteral("INTEGER"), &R::searchEnginesStatus),
            optionalText<R>(QStringLiteral("search_engines_error"), QStringLiteral("TEXT"), &R::searchEnginesError),
            field<R>(QStringLiteral("indexnow_status"), QStringLiteral("INTEGER"), &R::indexNowStatus),
            optionalText<R>(QStringLiteral("indexnow_error"), QStringLiteral("TEXT"), &R::indexNowError),
            // Which process writes a running run, to tell a crashed run from a live one.
            notInRecord<R>(QStringLiteral("process_id"), QStringLiteral("INTEGER")),
            notInRecord<R>(QStringLiteral("process_start"), QStringLiteral("TEXT")),
            // Since version 3; HistorySchema adds it to older files.
            notInRecord<R>(QStringLiteral("unrecorded_targets"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")),
        });
    return runs;
}

} // namespace RunColumns
