#pragma once

#include "core/base/Failure.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The tables of history.sqlite. They are an interface in their own right: people read them
// with sqlite3, so names and meanings stay; later versions only add columns and tables (and
// may remake the triggers that keep indexnow_last_accepted), and raise PRAGMA user_version as
// they migrate. runs, targets and database_versions are declared column by column in
// RunColumns, TargetColumns and DatabaseVersionColumns, the IndexNow ledger's tables in
// AnnouncementColumns.
//
// runs: one row per run, newest has the highest id.
//   id, started_at, ended_at (ISO 8601 UTC text with milliseconds; ended_at NULL while running),
//   outcome ('running', 'completed', 'stopped', 'interrupted'), front_end ('window',
//   'command line'), kind ('all', 'not accepted', 'resume'), parent_run (the run a resubmit or
//   resume came from, else NULL), title, url, email, category, description (the details
//   sent), database_sha256 (of the lot.vl text read, NULL for a resubmit), pages (targets in
//   the run), accepted, refused, failed (targets so far, kept up to date with every batch of
//   rows written), search_engines_status, search_engines_error, indexnow_status,
//   indexnow_error (NULL when no request was sent or no answer came), process_id and
//   process_start (which process writes a running run, to tell a crashed run from a live one),
//   unrecorded_targets (since version 3: targets the run tried whose rows
//   the history lacks because it could not be written; 0 when every row is there).
//   An interrupted run's ended_at is the started_at of its last target row written (its own
//   started_at when it has none): the last moment the history knows it was alive.
// targets: one row per target tried, written when the target has ended.
//   run_id, position (1-based within the run), address, state (11 error, 12 completed),
//   http_status, error, started_at, name_lookup_ms, connect_ms, tls_ms, first_byte_ms,
//   total_ms (milliseconds from the request's start, fractions allowed), bytes_received,
//   answer_excerpt (the first KiB of the answer as text), accepted_earlier_at (since version 4:
//   for a page the run skipped, not posted to, because it accepted the same site within the
//   repost interval, when it did). Accepted means state 12 with a 2xx status, refused state 12
//   with any other, failed state 11, skipped a row with accepted_earlier_at.
// database_versions (since version 2): one row per engine database kept under databases/ as
//   <sha256>.vl, newest has the highest id. id, sha256 (of the file's bytes, lower-case hex),
//   saved_at (as runs.started_at), source ('download', 'found' (a lot.vl the program did not
//   write, seen when the versions were opened), 'restored', 'pruned', 'imported'), pages
//   (entries as a run reads them), web_addresses (entries beginning with http:// or https://),
//   parent (the version a restored or pruned one was made from; NULL once that one is gone),
//   added, removed (distinct entries against the version before it when it was saved; all of
//   them added for the first), became_live_at (since version 3: when lot.vl last came to hold
//   the version, as saved_at; a file from before version 3 starts with saved_at, when each
//   version was live for the first time).
// database_live: at most one row, what lot.vl held when last looked at: sha256, size and
//   modified_ns (its modification time in nanoseconds since 1970).
// indexnow_announcements (since version 4): one row per IndexNow announcement. id, started_at,
//   ended_at, outcome and front_end as in runs; source ('addresses', 'file', 'sitemap', 'after
//   run'), run_id (the run an 'after run' announcement followed), source_name (the file or
//   sitemap named), key_location (as sent; NULL for "/KEY.txt" on each host), addresses (to
//   announce, each to every endpoint), skipped (left out as unchanged), process_id,
//   process_start (as in runs: a killed announcement is marked 'interrupted' at the next opening),
//   channel (since version 5: 'indexnow', 'ping' (update services called over XML-RPC; the
//   address is the site's) or 'websub' (a feed's hubs; the address is the feed's); 'indexnow' for
//   every announcement from before), in_last_accepted (since version 7: 1 once
//   indexnow_last_accepted holds its acceptances, 0 while the program writes it). The tables
//   keep their names for every channel.
// indexnow_requests: one row per attempt of a request. announcement_id, endpoint, host,
//   addresses (in the request), attempt (from 1), http_status, reason (the status line's
//   phrase), transfer_error (why no answer came), retry_after (as the service sent it),
//   started_at, total_ms, message (since version 5: what an update service or a hub said, or
//   why its answer could not be read; NULL for IndexNow).
// indexnow_addresses: one row per address and endpoint of an announcement. announcement_id,
//   endpoint, address, lastmod (the sitemap's, when it gave one), state ('unsent', 'accepted',
//   'refused' (answered with another status), 'failed' (no answer after every attempt),
//   'skipped' (unchanged since a service took it)), http_status (the last answer's), attempts,
//   answered_at (when the last answer came).
// indexnow_last_accepted (since version 5): one row per endpoint and address that endpoint has
//   accepted: endpoint, address, answered_at (the latest acceptance's, as in indexnow_addresses),
//   over the announcements whose in_last_accepted is 1. The program adds an announcement's
//   acceptances when it ends (or, if its process died, at the next opening); triggers on
//   indexnow_addresses keep it for every other change.
// indexnow_pending (since version 6): what a running IndexNow announcement still has to send,
//   a few rows per announcement: announcement_id, part, endpoints (a JSON array), addresses (a
//   JSON array of [address, lastmod or null]). An address's row in indexnow_addresses is written
//   when its first answer comes; what none reached becomes 'unsent' rows when the announcement
//   ends or is marked 'interrupted', and its pending rows go.
namespace HistorySchema {

constexpr int Version = 7;

// Creates whatever is missing and records the version; the reason when it cannot.
Failure ensure(const QSqlDatabase &database);

} // namespace HistorySchema
