#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/enginelist/DatabaseDiff.h"
#include "core/enginelist/DatabaseImport.h"
#include "core/enginelist/DatabaseVersion.h"
#include "core/enginelist/DatabaseWriteLock.h"
#include "core/enginelist/EngineList.h"
#include "core/enginelist/PrunePlan.h"
#include "core/history/VersionTable.h"
#include "core/storage/DataLocations.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What a change of lot.vl did.
struct LiveChange {
    // The version lot.vl holds now, marked live.
    DatabaseVersion version;
    // False when the bytes were a kept version already, which is then live again.
    bool newVersion = false;
    // Distinct entries against what lot.vl held before; all of them added when it held nothing.
    qint64 added = 0;
    qint64 removed = 0;
};

// The engine database's versions: every lot.vl the program writes, and any it finds that it
// did not write, kept as <sha256>.vl in a folder of their own and listed in the history's
// database_versions table. lot.vl stays the one file a run reads; every change to it goes
// through here and is written crash-safely, as are the kept files.
//
// Every change of lot.vl holds the DatabaseWriteLock and goes in one order: look at what lot.vl
// holds now (a list placed by hand is kept as 'found' before it is replaced), write the kept
// file, commit the version's row, and replace lot.vl last. A failure before the last step
// leaves lot.vl as it was. A kept file that no row lists (a crash between the file and its row
// leaves one) is removed at the next opening.
//
// The same bytes are kept once: a download, import or prune that yields a kept version's bytes
// adds no version but makes that one live again. A restore ("use") is the exception: it adds a
// 'restored' version that shares its parent's file, so the list shows when the database went
// back and the change it made. The newest version with lot.vl's bytes is marked live. The
// newest KeptVersions versions and the live one are kept; older rows and the files no row
// needs any longer are removed.
//
// One object per thread, like the history connection it holds. Nothing here is a QObject, so a
// window and the command line use it alike.
class DatabaseStore
{
public:
    static constexpr int KeptVersions = 20;
    static constexpr int DefaultFailedRuns = 3;
    // A version is named by the beginning of its SHA-256 from this many characters on; shorter,
    // one of a handful of versions would match by chance.
    static constexpr int ShortestDigestPrefix = 4;

    // Opens the history and records lot.vl as a 'found' version when its bytes are not kept
    // yet. Cheap when lot.vl has kept its size and time since the program last looked.
    static Result<DatabaseStore> open(const DataLocations &locations);

    const DataLocations &locations() const { return m_locations; }
    // Said when a change has to wait for another process's (the command line says so).
    void setLockWaitNotice(DatabaseWriteLock::WaitNotice notice) { m_lockWaitNotice = std::move(notice); }

    // Newest first.
    Result<QList<DatabaseVersion>> versions();
    // Nothing in the value when lot.vl is missing (or unreadable).
    Result<std::optional<DatabaseVersion>> liveVersion();
    // The versions a name given by a person stands for: a number names the version with that
    // id and nothing else; other names, of at least ShortestDigestPrefix hexadecimal
    // characters, the versions whose SHA-256 begins with them (any case; of versions with the
    // same bytes, the newest). One is a match; none or several, the caller says which.
    Result<QList<DatabaseVersion>> named(const QString &name);

    // The list a version holds, read from its kept file.
    Result<EngineList> load(const DatabaseVersion &version) const;
    Result<DatabaseDiff> diff(const DatabaseVersion &older, const DatabaseVersion &newer) const;

    // Keeps bytes as a version from source and then writes them as lot.vl, under the lock.
    Result<LiveChange> replaceLive(const QByteArray &bytes, VersionSource source);

    // The download's two steps, for a caller that holds the lock and writes lot.vl itself
    // (a download writes it even when the history fails): keep the bytes as a version and work
    // out the change, with lot.vl not yet touched; then, once lot.vl holds them, mark them live.
    Result<LiveChange> keep(const QByteArray &bytes, VersionSource source, const DatabaseWriteLock &held);
    void markWritten(const LiveChange &change);

    // Keeps a list that a run read from elsewhere than lot.vl (the command line's --database)
    // as a 'found' version, so that the run can be resumed over it; lot.vl stays as it is.
    // Nothing is added when those bytes are kept already. Refused when the file no longer
    // holds the bytes the list was read from.
    Failure keepCopyOf(const QString &file, const EngineList &list);

    // Writes the version's exact bytes as lot.vl and records a 'restored' version made from it;
    // nothing changes when lot.vl holds them already.
    Result<LiveChange> use(qint64 versionId);

    // The live entries that failed or were refused in each of their last failedRuns runs.
    Result<PrunePlan> prunePlan(int failedRuns = DefaultFailedRuns);
    // Writes lot.vl without the plan's entries (see PrunedDatabase) and records it as a
    // 'pruned' version of the live one. Refused when the plan is empty or lot.vl holds other
    // bytes than the plan was made from.
    Result<LiveChange> applyPrune(const PrunePlan &plan);

    // A file's preview, for a person to look at before import (see DatabaseImport::preview).
    static Result<ImportPreview> importPreview(const QString &file);
    // Writes the previewed bytes unchanged as lot.vl and records them as an 'imported' version.
    Result<LiveChange> import(const ImportPreview &preview);

    // Writes lot.vl's bytes unchanged to file, crash-safely, replacing what is there; the reason
    // when it cannot (see exportRefusal). Asking before replacing is the caller's.
    Failure exportTo(const QString &file) const;
    // Why file is no place to export to: no name; in the program's own data folders, where a
    // copy would damage lot.vl, a kept version or the history; there and not a regular file
    // (a folder, a device, a pipe, also behind a link); or in a folder that does not exist,
    // which export does not make.
    Failure exportRefusal(const QString &file) const;

private:
    enum class Look {
        // Trusts lot.vl's size and time: the cheap look of a reader.
        Stamp,
        // Reads and hashes lot.vl whatever its stamp: what a change checks under the lock.
        Bytes
    };

    DatabaseStore(DataLocations locations, std::shared_ptr<HistoryDatabase> history);

    // Finds what lot.vl holds now, recording it as 'found' when it is new.
    Failure refreshLive(Look look = Look::Stamp);
    // Removes the kept files no row lists, when no one is changing the database.
    void removeUnlistedFiles();
    // Runs work in one write transaction; the kept files of the rows it removed go once it is
    // committed.
    Failure inTransaction(const std::function<Failure()> &work);
    // Makes the kept file of sha256 hold bytes: written when it is missing or damaged.
    Failure keepFile(const QByteArray &bytes, const QString &sha256);
    // Keeps the file, adds the row and removes what is beyond the newest KeptVersions.
    Result<DatabaseVersion> insertVersion(const QByteArray &bytes, const QString &sha256, const EngineList &list,
                                          VersionSource source, std::optional<qint64> parent);
    std::optional<EngineList> loadKept(const QString &sha256) const;
    // The newest version with lot.vl's bytes.
    Result<std::optional<qint64>> liveVersionId() const;
    Failure markLive(QList<DatabaseVersion> &versions) const;
    // Under the lock and with lot.vl looked at afresh, a change says what bytes replace lot.vl,
    // or that lot.vl holds what it asks for already.
    struct NewBytes {
        QByteArray bytes;
        VersionSource source = VersionSource::Imported;
        std::optional<qint64> parent;
    };
    using Replacement = std::variant<NewBytes, LiveChange>;
    using Replacing = std::function<Result<Replacement>()>;
    Result<LiveChange> changeLive(const Replacing &work);
    Result<LiveChange> keepVersion(const QByteArray &bytes, VersionSource source, std::optional<qint64> parent);
    Result<LiveChange> writeLive(const QByteArray &bytes, VersionSource source, std::optional<qint64> parent);

    DataLocations m_locations;
    std::shared_ptr<HistoryDatabase> m_history;
    VersionTable m_table;
    DatabaseWriteLock::WaitNotice m_lockWaitNotice;
    // Of what lot.vl holds; empty when there is no lot.vl.
    QString m_liveSha256;
    // Digests whose files go when the running transaction is committed.
    QStringList m_unusedFiles;
};
