#pragma once

#include <QString>

#include <optional>

class Inet;

// The engine database download behind the update dialog's "Update Database?", without the
// dialog: settings, fetch, file.
namespace DatabaseDownload {

// VendorWebBase + "/-update-/a-cgi.txt".
QString sourceAddress();

// Reads the settings afresh, sets them on the component, fetches the database and puts the
// body in place of lot.vl. True when the new file is there; on any failure an existing lot.vl
// stays as it was. The component may be destroyed while this waits; it is not touched again.
bool run(Inet &inet);

// The status line for a state of the component; nothing where the line stays as it is.
std::optional<QString> statusText(int state, int responseCode, const QString &responseInfo);

} // namespace DatabaseDownload
