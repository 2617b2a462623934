#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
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
    Result<QList<DatabaseVersion>> all() const;
    Result<std::optional<DatabaseVersion>> byId(qint64 id) const;
    Result<std::optional<DatabaseVersion>> newest() const;
    Result<std::optional<DatabaseVersion>> newestWithSha256(const QString &sha256) const;
    // The versions whose digest begins with prefix (lower case), newest first.
    Result<QList<DatabaseVersion>> withSha256Prefix(const QString &prefix) const;

    // Adds the row (its id is ignored) and returns the new id.
    Result<qint64> insert(const DatabaseVersion &version);
    // Removes all but the newest keep rows and those holding one of the spared digests, and
    // returns the digests no row holds any longer: their files can go once the removal is
    // committed.
    Result<QStringList> retain(int keep, QStringList spared);
    // Every digest a row holds.
    Result<QSet<QString>> allSha256() const;

    Result<std::optional<LiveStamp>> liveStamp() const;
    // Records what lot.vl holds now. When that is other bytes than it held before, the newest
    // version with them became live now: its became_live_at is set.
    Failure setLiveStamp(const LiveStamp &stamp);

    HistoryDatabase &database() const { return *m_database; }

private:
    Result<QList<DatabaseVersion>> select(const QString &condition, const QVariantList &values, const QString &what,
                                          int limit = -1) const;

    std::shared_ptr<HistoryDatabase> m_database;
};
