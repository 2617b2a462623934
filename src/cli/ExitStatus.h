#pragma once

// What velocast-cli's exit status tells a script. The values are documented in the manual
// page and used by cron jobs, so they never change meaning.
namespace ExitStatus {

// The run completed and every page accepted the record; any other command succeeded.
constexpr int Success = 0;
// The run completed but a page refused or failed; another command could not do its work.
constexpr int Failure = 1;
// The command line was wrong, or the site details were refused before anything was sent.
constexpr int Usage = 2;
// There is no engine database to submit to.
constexpr int NoDatabase = 3;
// Stopped by SIGINT or SIGTERM, as shells report a program ended by SIGINT (128 + 2).
constexpr int Interrupted = 130;

} // namespace ExitStatus
