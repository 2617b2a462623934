#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// How a version came to be kept; the texts are those of the database_versions table.
enum class VersionSource {
    Download, // fetched by "Update Database?" or velocast-cli update-database
    Found, // a lot.vl the program did not write, seen when the versions were opened
    Restored, // an earlier version made live again
    Pruned, // the live one without the pages that kept failing
    Imported // a list of the user's own
};

namespace VersionSources {

QString text(VersionSource source);
std::optional<VersionSource> fromText(const QString &text);

} // namespace VersionSources

// One kept engine database: a row of database_versions, and whether lot.vl holds it now.
struct DatabaseVersion {
    qint64 id = 0;
    // Of the bytes, lower-case hexadecimal; the file is <sha256>.vl in the versions folder.
    QString sha256;
    QDateTime savedAt;
    VersionSource source = VersionSource::Download;
    // Entries as a run reads them, and those of them that are http:// or https:// addresses.
    qint64 pages = 0;
    qint64 webAddresses = 0;
    // The version a restored or pruned one was made from, while it is kept.
    std::optional<qint64> parent;
    // Distinct entries against the version before it when it was saved; all added for the first.
    qint64 added = 0;
    qint64 removed = 0;
    // When lot.vl last came to hold it; invalid when the history does not know.
    QDateTime becameLiveAt;
    // lot.vl holds these bytes and this is the newest version with them: a restore records a
    // version of its own with the bytes of an earlier one, and only the restore is marked.
    bool live = false;

    // Nothing a run could post to: an error page saved in place of a list, say.
    bool hasNoWebAddress() const { return webAddresses == 0; }
};
