#pragma once

#include "core/base/HistoryResult.h"
#include "core/enginelist/DatabaseVersion.h"
#include "core/history/HistoryDatabase.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

// The database_versions and database_live tables of the history, one statement per call; the
// caller holds the transaction. No call sets DatabaseVersion::live: that takes lot.vl.
class VersionTable
{
public:
    // What lot.vl held when the program last looked at it.
    struct LiveStamp {
        QString sha256;
        qint64 size = 0;
        qint64 modifiedNs = 0;
    };

    explicit VersionTable(std::shared_ptr<HistoryDatabase> database);

    // Newest first.
    HistoryResult<QList<DatabaseVersion>> all() const;
    HistoryResult<std::optional<DatabaseVersion>> byId(qint64 id) const;
    HistoryResult<std::optional<DatabaseVersion>> newest() const;
    HistoryResult<std::optional<DatabaseVersion>> newestWithSha256(const QString &sha256) const;
    // The versions whose digest begins with prefix (lower case), newest first.
    HistoryResult<QList<DatabaseVersion>> withSha256Prefix(const QString &prefix) const;

    // Adds the row (its id is ignored) and returns the new id.
    HistoryResult<qint64> insert(const DatabaseVersion &version);
    // Removes all but the newest keep rows and those holding one of the spared digests, and
    // returns the digests no row holds any longer: their files can go once the removal is
    // committed.
    HistoryResult<QStringList> retain(int keep, QStringList spared);
    // Every digest a row holds.
    HistoryResult<QSet<QString>> allSha256() const;

    HistoryResult<std::optional<LiveStamp>> liveStamp() const;
    // Records what lot.vl holds now. When that is other bytes than it held before, the newest
    // version with them became live now: its became_live_at is set.
    std::optional<QString> setLiveStamp(const LiveStamp &stamp);

    HistoryDatabase &database() const { return *m_database; }

private:
    HistoryResult<QList<DatabaseVersion>> select(const QString &condition, const QVariantList &values,
                                                 const QString &what, int limit = -1) const;

    std::shared_ptr<HistoryDatabase> m_database;
};
