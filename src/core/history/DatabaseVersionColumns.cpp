/*
 * Describes database_versions once, pairing each column's SQL declaration with the DatabaseVersion
 * member it is written from and read into. HistorySchema creates the table from this description
 * and takes a late column's declaration from it.
 */
#include "core/history/DatabaseVersionColumns.h"

namespace DatabaseVersionColumns {

const HistoryTable<DatabaseVersion> &table()
{
    using namespace HistoryColumns;
    using V = DatabaseVersion;
    // Built at the first call and shared afterwards. The CHECK words must match what
    // VersionSources::text gives, or SQLite refuses the row; existing files keep the CHECK they
    // were created with. Deleting a version sets its children's parent to NULL, which needs
    // foreign_keys on for the connection.
    static const HistoryTable<V> versions(
        QStringLiteral("database_versions"),
        {
            key<V>(QStringLiteral("id"), &V::id),
            field<V>(QStringLiteral("sha256"), QStringLiteral("TEXT NOT NULL"), &V::sha256),
            field<V>(QStringLiteral("saved_at"), QStringLiteral("TEXT NOT NULL"), &V::savedAt),
            word<V>(QStringLiteral("source"),
                    QStringLiteral("TEXT NOT NULL "
                                   "CHECK (source IN ('download', 'found', 'restored', 'pruned', 'imported'))"),
                    &V::source, &VersionSources::text, &VersionSources::fromText, VersionSource::Found),
            field<V>(QStringLiteral("pages"), QStringLiteral("INTEGER NOT NULL"), &V::pages),
            field<V>(QStringLiteral("web_addresses"), QStringLiteral("INTEGER NOT NULL"), &V::webAddresses),
            field<V>(QStringLiteral("parent"),
                     QStringLiteral("INTEGER REFERENCES database_versions(id) ON DELETE SET NULL"), &V::parent),
            field<V>(QStringLiteral("added"), QStringLiteral("INTEGER NOT NULL"), &V::added),
            field<V>(QStringLiteral("removed"), QStringLiteral("INTEGER NOT NULL"), &V::removed),
            // Since version 3; HistorySchema adds it to older files.
            field<V>(QStringLiteral("became_live_at"), QStringLiteral("TEXT"), &V::becameLiveAt),
        });
    return versions;
}

} // namespace DatabaseVersionColumns
