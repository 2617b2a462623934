/*
 * Keeps the lists that lot.vl has held, each as a file named by its digest with rows in the
 * history database, and replaces lot.vl with a new or a kept list. m_liveSha256 names the list in
 * lot.vl: refreshLive brings it up to date before a query or change relies on it. A change takes
 * the write lock, looks at lot.vl, keeps the new bytes as a version, writes lot.vl and only then
 * marks them as live. Rows are written in transactions, and files that lost their row are deleted
 * after the commit.
 */
#include "core/versions/DatabaseStore.h"

#include "core/enginelist/DatabaseContent.h"
#include "core/enginelist/KeptVersionFiles.h"
#include "core/enginelist/PrunedDatabase.h"
#include "core/history/DeadPages.h"
#include "core/history/HistorySql.h"
#include "core/storage/DatabaseSizeLimit.h"
#include "core/storage/SafeFile.h"
#include "core/text/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

namespace {

template<typename T> Result<T> failed(const QString &reason)
{
    return Result<T>::failure(reason);
}

// Size and modification time of a regular file; nothing for anything else or no file.
std::optional<VersionTable::LiveStamp> stampOf(const QString &path)
{
    struct stat info {
    };
    // stat follows links, so a link to a regular file counts as one, with the size and time of its
    // target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // The time is in nanoseconds: 2 s and 5 ns give 2000000005. The digest is left for the caller
    // to fill in, as it takes a read of the whole file.
    return VersionTable::LiveStamp{
        {}, qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The reason a change was refused, saying that lot.vl is as it was.
QString unchanged(QString reason)
{
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return reason + QStringLiteral(" The engine database was not changed.");
}

// The whole of a regular file no larger than a database may be; nothing otherwise.
std::optional<QByteArray> readWhole(const QString &path)
{
    // The size is checked before the file is opened, so an oversized one is refused without being
    // loaded. A file of exactly MaximumDatabaseBytes still passes.
    const std::optional<VersionTable::LiveStamp> stamp = stampOf(path);
    if (!stamp || stamp->size > MaximumDatabaseBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

// Creates the folder first, as the versions folder may not exist yet. The result of mkpath is not
// looked at: without the folder, the write fails and gives the reason.
Failure writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    if (const auto reason = SafeFile::write(path, bytes))
        return QStringLiteral("Could not write %1: %2.").arg(QDir::toNativeSeparators(path), *reason);
    return std::nullopt;
}

// The change from a kept version's list to list; all of list added when there is none or its
// file is gone.
DatabaseDiff::Counts changeFrom(const std::optional<EngineList> &older, const EngineList &list)
{
    return DatabaseDiff::countsFrom(older ? &*older : nullptr, list);
}

} // namespace

// The history is held beside the table because transactions and the search for dead pages need it
// directly.
DatabaseStore::DatabaseStore(DataLocations locations, std::shared_ptr<HistoryDatabase> history)
    : m_locations(std::move(locations))
    , m_history(history)
    , m_table(std::move(history))
{
}

// A history that cannot be opened or a failed look at lot.vl refuses the store. The clean-up does
// not: files it leaves behind only take up space, and a later open tries again.
Result<DatabaseStore> DatabaseStore::open(const DataLocations &locations)
{
    auto history = HistoryDatabase::open(locations.historyFile);
    if (!history)
        return failed<DatabaseStore>(history.error());
    DatabaseStore store(locations, history.value());
    if (auto refused = store.refreshLive())
        return failed<DatabaseStore>(*refused);
    store.removeUnlistedFiles();
    return store;
}

// Works in steps of rising cost. A missing lot.vl clears the digest; under Look::Stamp, an
// unchanged size and time takes the recorded digest without a read; otherwise the bytes are hashed
// and, when their digest is new, kept as a Found version. Look::Bytes skips the shortcut for
// callers about to replace lot.vl, since an edit can leave both size and time as they were.
Failure DatabaseStore::refreshLive(Look look)
{
    const std::optional<VersionTable::LiveStamp> now = stampOf(m_locations.liveFile);
    if (!now) {
        m_liveSha256.clear();
        return std::nullopt;
    }
    const auto seen = m_table.liveStamp();
    if (!seen)
        return seen.error();
    if (look == Look::Stamp && seen.value() && seen.value()->size == now->size
        && seen.value()->modifiedNs == now->modifiedNs) {
        m_liveSha256 = seen.value()->sha256;
        return std::nullopt;
    }
    // Taken before the read: a file changed while it is read gets read again next time.
    const std::optional<QByteArray> bytes = readWhole(m_locations.liveFile);
    // A lot.vl that is too large or cannot be read counts as no live list, not as a failure.
    if (!bytes) {
        m_liveSha256.clear();
        return std::nullopt;
    }
    const QString sha256 = Sha256Hex(*bytes);
    VersionTable::LiveStamp stamp = *now;
    stamp.sha256 = sha256;
    const bool stampKnown = seen.value() && seen.value()->sha256 == stamp.sha256 && seen.value()->size == stamp.size
                            && seen.value()->modifiedNs == stamp.modifiedNs;
    const auto known = m_table.newestWithSha256(sha256);
    if (!known)
        return known.error();
    // Nothing to write: a look under the lock changes nothing when lot.vl is as recorded,
    // so that a history that cannot be written refuses the change only when it must.
    if (stampKnown && known.value()) {
        m_liveSha256 = sha256;
        return std::nullopt;
    }
    if (auto refused = inTransaction([&]() -> Failure {
            // Looked up again inside the transaction, since another process may have added the
            // same list after the first look.
            const auto known = m_table.newestWithSha256(sha256);
            if (!known)
                return known.error();
            // A known digest gets no second row; its kept file is only checked, and written again
            // from the bytes at hand if it is lost or damaged.
            if (!known.value()) {
                const EngineList list = EngineList::parse(*bytes);
                const auto inserted = insertVersion(*bytes, sha256, list, VersionSource::Found, std::nullopt);
                if (!inserted)
                    return inserted.error();
            } else if (auto refused = keepFile(*bytes, sha256)) {
                return refused;
            }
            // Committed together with the row, so a failure cannot leave the new stamp behind
            // without its version.
            return m_table.setLiveStamp(stamp);
        }))
        return refused;
    m_liveSha256 = sha256;
    return std::nullopt;
}

// Deletes kept files whose digest has no row, such as one left by a transaction that failed after
// its file was written. It gives up quietly when the lock is taken or the table cannot be read:
// without the list of digests, every kept file would look unlisted.
void DatabaseStore::removeUnlistedFiles()
{
    // Someone changing the database may have written a kept file whose row is not committed yet.
    const std::optional<DatabaseWriteLock> held = DatabaseWriteLock::tryTake(m_locations);
    if (!held)
        return;
    const auto listed = m_table.allSha256();
    if (!listed)
        return;
    // Only names of the form the store gives its kept files match, so anything else in the folder
    // stays.
    static const QRegularExpression keptName(QStringLiteral("^[0-9a-f]{64}\\.vl$"));
    const QDir folder(m_locations.versionsFolder);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // chopped(3) takes off ".vl" and leaves the 64 digits to look up.
        if (keptName.match(name).hasMatch() && !listed.value().contains(name.chopped(3)))
            QFile::remove(folder.filePath(name));
    }
}

// Runs work between beginWrite and commit, and rolls back when either work or the commit fails.
// While work runs, m_unusedFiles gathers the digests whose files may go. work must not call
// inTransaction itself: the inner call would begin a second write and clear that list.
Failure DatabaseStore::inTransaction(const std::function<Failure()> &work)
{
    const QSqlDatabase database = m_history->connection();
    if (auto refused = HistorySql::beginWrite(database))
        return refused;
    m_unusedFiles.clear();
    Failure refused = work();
    if (!refused)
        refused = HistorySql::commit(database);
    if (refused) {
        HistorySql::rollback(database);
        m_unusedFiles.clear();
        return refused;
    }
    // Only now: a rollback would have brought their rows back.
    for (const QString &sha256 : std::as_const(m_unusedFiles))
        QFile::remove(m_locations.versionFile(sha256));
    m_unusedFiles.clear();
    return std::nullopt;
}

// Makes sure that the file named after sha256 holds bytes; the caller must have taken the digest
// from these same bytes, as that is not checked here. A missing file has size 0 and so goes on to
// the write. Even for empty bytes, where the sizes agree, readWhole finds no file and the write
// follows.
Failure DatabaseStore::keepFile(const QByteArray &bytes, const QString &sha256)
{
    const QString kept = m_locations.versionFile(sha256);
    // Written whole or not at all, so a file of the right size is most often right; the digest
    // tells one that was damaged since.
    if (QFileInfo(kept).size() == bytes.size()) {
        const std::optional<QByteArray> held = readWhole(kept);
        if (held && Sha256Hex(*held) == sha256)
            return std::nullopt;
    }
    return writeFile(kept, bytes);
}

// Must run inside inTransaction, which deletes or forgets the files that retain reports. The file
// is written before the row, so a committed row has had its bytes on disk. The stored counts are
// against the newest version so far, which need not be the list in lot.vl.
Result<DatabaseVersion> DatabaseStore::insertVersion(const QByteArray &bytes, const QString &sha256,
                                                     const EngineList &list, VersionSource source,
                                                     std::optional<qint64> parent)
{
    if (auto refused = keepFile(bytes, sha256))
        return failed<DatabaseVersion>(*refused);
    const auto newest = m_table.newest();
    if (!newest)
        return failed<DatabaseVersion>(newest.error());
    const DatabaseDiff::Counts change = changeFrom(newest.value() ? loadKept(newest.value()->sha256) : std::nullopt,
                                                   list);
    const DatabaseCounts counts = DatabaseContent::countsOf(list);
    DatabaseVersion version;
    version.sha256 = sha256;
    version.savedAt = QDateTime::currentDateTimeUtc();
    version.source = source;
    version.pages = counts.pages;
    version.webAddresses = counts.webAddresses;
    version.parent = parent;
    version.added = change.added;
    version.removed = change.removed;
    const auto id = m_table.insert(version);
    if (!id)
        return failed<DatabaseVersion>(id.error());
    version.id = id.value();
    // lot.vl keeps what it holds until it is replaced, which may yet fail (see markWritten).
    const auto unused = m_table.retain(KeptVersions, {sha256, m_liveSha256});
    if (!unused)
        return failed<DatabaseVersion>(unused.error());
    m_unusedFiles += unused.value();
    return version;
}

std::optional<EngineList> DatabaseStore::loadKept(const QString &sha256) const
{
    return EngineList::load(m_locations.versionFile(sha256));
}

// Several versions can share a digest, since a restore adds a row for bytes already kept; the
// newest of them counts as the live one. The result is empty when lot.vl holds no list or its
// digest has no row.
Result<std::optional<qint64>> DatabaseStore::liveVersionId() const
{
    using Result = Result<std::optional<qint64>>;
    if (m_liveSha256.isEmpty())
        return std::optional<qint64>();
    const auto live = m_table.newestWithSha256(m_liveSha256);
    if (!live)
        return Result::failure(live.error());
    return live.value() ? std::optional(live.value()->id) : std::nullopt;
}

// Sets the flag both ways. Without a live version, no id equals the empty optional, so each
// version in the list is marked as not live.
Failure DatabaseStore::markLive(QList<DatabaseVersion> &versions) const
{
    const auto liveId = liveVersionId();
    if (!liveId)
        return liveId.error();
    for (DatabaseVersion &version : versions)
        version.live = version.id == liveId.value();
    return std::nullopt;
}

// The look at lot.vl comes first, so a list placed there by hand is already among the versions
// returned.
Result<QList<DatabaseVersion>> DatabaseStore::versions()
{
    if (auto refused = refreshLive())
        return failed<QList<DatabaseVersion>>(*refused);
    auto all = m_table.all();
    if (!all)
        return all;
    if (auto refused = markLive(all.value()))
        return failed<QList<DatabaseVersion>>(*refused);
    return all;
}

Result<std::optional<DatabaseVersion>> DatabaseStore::liveVersion()
{
    using Result = Result<std::optional<DatabaseVersion>>;
    if (auto refused = refreshLive())
        return Result::failure(*refused);
    // With no readable lot.vl there is no digest to look up; the answer is an empty optional, not
    // a failure.
    if (m_liveSha256.isEmpty())
        return std::optional<DatabaseVersion>();
    auto live = m_table.newestWithSha256(m_liveSha256);
    if (live && live.value())
        live.value()->live = true;
    return live;
}

// Finds versions by number or by the first digits of their digest, in either case of letters. A
// name made of decimal digits alone is taken as a number, so 1234 does not find a digest that
// begins with 1234. A name that is neither, or a prefix that is too short, gives an empty list
// instead of a failure.
Result<QList<DatabaseVersion>> DatabaseStore::named(const QString &name)
{
    if (auto refused = refreshLive())
        return failed<QList<DatabaseVersion>>(*refused);
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
    const QString prefix = name.toLower();
    Result<QList<DatabaseVersion>> found = QList<DatabaseVersion>();
    if (number.match(name).hasMatch()) {
        const auto byId = m_table.byId(name.toLongLong());
        if (!byId)
            return failed<QList<DatabaseVersion>>(byId.error());
        if (byId.value())
            found = QList<DatabaseVersion>{*byId.value()};
    } else if (prefix.size() >= ShortestDigestPrefix && hex.match(prefix).hasMatch()) {
        found = m_table.withSha256Prefix(prefix);
        // A restore shares its digest with the version it came from: the bytes are one, and
        // the newest of the versions that hold them stands for them.
        if (found) {
            QSet<QString> seen;
            // Keeps the first version of each digest, which relies on withSha256Prefix returning
            // the newest first. Versions with different digests all stay, so a short prefix can
            // still give several.
            found.value().removeIf([&seen](const DatabaseVersion &version) {
                const bool older = seen.contains(version.sha256);
                seen.insert(version.sha256);
                return older;
            });
        }
    }
    if (!found)
        return found;
    if (auto refused = markLive(found.value()))
        return failed<QList<DatabaseVersion>>(*refused);
    return found;
}

Result<EngineList> DatabaseStore::load(const DatabaseVersion &version) const
{
    return KeptVersionFiles::load(m_locations, version);
}

Result<DatabaseDiff> DatabaseStore::diff(const DatabaseVersion &older, const DatabaseVersion &newer) const
{
    return KeptVersionFiles::diff(m_locations, older, newer);
}

// For a caller that writes lot.vl itself and then calls markWritten. held is not read: the
// parameter makes the caller show that it has the lock. The look at the bytes keeps the list now
// in lot.vl before the caller replaces it.
Result<LiveChange> DatabaseStore::keep(const QByteArray &bytes, VersionSource source, const DatabaseWriteLock &held)
{
    Q_UNUSED(held)
    if (auto refused = refreshLive(Look::Bytes))
        return failed<LiveChange>(*refused);
    return keepVersion(bytes, source, std::nullopt);
}

// Keeps a copy of the file that list was read from, leaving lot.vl and its stamp alone. The file
// is read again and its digest compared because the two must agree: the kept file comes from the
// bytes, the counts in the row from list.
Failure DatabaseStore::keepCopyOf(const QString &file, const EngineList &list)
{
    const QString sha256 = list.sha256();
    const std::optional<QByteArray> bytes = readWhole(file);
    if (!bytes || Sha256Hex(*bytes) != sha256)
        return QStringLiteral("%1 changed while it was read.").arg(QDir::toNativeSeparators(file));
    return inTransaction([&]() -> Failure {
        const auto known = m_table.newestWithSha256(sha256);
        if (!known)
            return known.error();
        if (known.value())
            return keepFile(*bytes, sha256);
        const auto inserted = insertVersion(*bytes, sha256, list, VersionSource::Found, std::nullopt);
        return inserted ? Failure() : Failure(inserted.error());
    });
}

// Keeps the bytes and counts the change against the list in lot.vl, without writing lot.vl.
// m_liveSha256 must be up to date on entry and still names the old list on return; markWritten
// moves it on once the file is replaced.
Result<LiveChange> DatabaseStore::keepVersion(const QByteArray &bytes, VersionSource source,
                                              std::optional<qint64> parent)
{
    const QString sha256 = Sha256Hex(bytes);
    const QString previousLive = m_liveSha256;
    const EngineList list = EngineList::parse(bytes);
    LiveChange change;
    std::optional<DatabaseVersion> newest;
    if (auto refused = inTransaction([&]() -> Failure {
            const auto known = m_table.newestWithSha256(sha256);
            if (!known)
                return known.error();
            // Read before the insert, after which the new version would itself be the newest.
            const auto before = m_table.newest();
            if (!before)
                return before.error();
            newest = before.value();
            // A restore is a step of its own even though its bytes are kept already.
            if (known.value() && source != VersionSource::Restored) {
                change.version = *known.value();
                return keepFile(bytes, sha256);
            }
            const auto inserted = insertVersion(bytes, sha256, list, source, parent);
            if (!inserted)
                return inserted.error();
            change.version = inserted.value();
            change.newVersion = true;
            return std::nullopt;
        }))
        return failed<LiveChange>(*refused);
    change.version.live = true;
    // The bytes are those lot.vl holds already, so there is no change to count.
    if (previousLive == sha256)
        return change;
    // The new version's own counts are against the newest before it, most often the live one.
    if (change.newVersion && newest && newest->sha256 == previousLive) {
        change.added = change.version.added;
        change.removed = change.version.removed;
        return change;
    }
    // Needed when the bytes were kept before or the live list is not the newest. With versions A
    // and B kept and lot.vl holding A, a new list C is stored with counts against B, while the
    // change returned here is counted against A.
    const DatabaseDiff::Counts fromLive = changeFrom(previousLive.isEmpty() ? std::nullopt : loadKept(previousLive),
                                                     list);
    change.added = fromLive.added;
    change.removed = fromLive.removed;
    return change;
}

// Call this only once lot.vl holds the version's bytes. It records their digest with the size and
// time now on disk, so that the next look can do without a read. When lot.vl cannot be examined,
// only the digest in memory moves on.
void DatabaseStore::markWritten(const LiveChange &change)
{
    m_liveSha256 = change.version.sha256;
    std::optional<VersionTable::LiveStamp> stamp = stampOf(m_locations.liveFile);
    if (!stamp)
        return;
    stamp->sha256 = change.version.sha256;
    // lot.vl is in place already: were this not written, the next look would read lot.vl again
    // and find its bytes kept, and the next change would remove what is beyond the newest; so
    // it is no failure to report.
    static_cast<void>(inTransaction([&]() -> Failure {
        if (auto refused = m_table.setLiveStamp(*stamp))
            return refused;
        // Only now may the version lot.vl held before go, when it is beyond the newest.
        const auto unused = m_table.retain(KeptVersions, {m_liveSha256});
        if (!unused)
            return unused.error();
        m_unusedFiles += unused.value();
        return std::nullopt;
    }));
}

// Keeps the bytes before it writes lot.vl, so a failed write does not lose the new list.
Result<LiveChange> DatabaseStore::writeLive(const QByteArray &bytes, VersionSource source, std::optional<qint64> parent)
{
    const auto kept = keepVersion(bytes, source, parent);
    if (!kept)
        return kept;
    // lot.vl holds these bytes already and no row was added, so there is nothing to write or mark.
    if (m_liveSha256 == kept.value().version.sha256 && !kept.value().newVersion)
        return kept;
    if (const auto reason = SafeFile::write(m_locations.liveFile, bytes)) {
        QString text = QStringLiteral("Could not write %1: %2.")
                           .arg(QDir::toNativeSeparators(m_locations.liveFile), *reason);
        // The version stays although the write failed; the message gives the number by which use
        // can put it in place later.
        if (kept.value().newVersion)
            text += QStringLiteral(" The list is kept as version %1.").arg(kept.value().version.id);
        return failed<LiveChange>(text);
    }
    markWritten(kept.value());
    return kept;
}

Result<LiveChange> DatabaseStore::changeLive(const Replacing &work)
{
    auto held = DatabaseWriteLock::take(m_locations, m_lockWaitNotice);
    if (!held)
        return failed<LiveChange>(unchanged(held.error()));
    // Under the lock, lot.vl as it is: a list placed there by hand is kept before it goes.
    if (auto refused = refreshLive(Look::Bytes))
        return failed<LiveChange>(unchanged(*refused));
    const auto replacement = work();
    if (!replacement)
        return failed<LiveChange>(unchanged(replacement.error()));
    if (const auto *already = std::get_if<LiveChange>(&replacement.value()))
        return *already;
    const NewBytes &replacing = std::get<NewBytes>(replacement.value());
    auto changed = writeLive(replacing.bytes, replacing.source, replacing.parent);
    if (!changed)
        return failed<LiveChange>(unchanged(changed.error()));
    return changed;
}

Result<LiveChange> DatabaseStore::replaceLive(const QByteArray &bytes, VersionSource source)
{
    return changeLive([&]() -> Result<Replacement> { return Replacement{NewBytes{bytes, source, std::nullopt}}; });
}

// Puts a kept list back as a new version whose parent is versionId; the chosen row itself is not
// altered. The kept file is hashed before its bytes are used, so a damaged one is refused instead
// of reaching lot.vl.
Result<LiveChange> DatabaseStore::use(qint64 versionId)
{
    return changeLive([&]() -> Result<Replacement> {
        using Result = Result<Replacement>;
        const auto chosen = m_table.byId(versionId);
        if (!chosen)
            return Result::failure(chosen.error());
        if (!chosen.value())
            return Result::failure(QStringLiteral("There is no database version %1.").arg(versionId));
        // Compares digests, not ids: when versions 3 and 7 hold the same bytes and these are live,
        // choosing 3 writes nothing and returns 7, the newest with that digest.
        if (chosen.value()->sha256 == m_liveSha256) {
            const auto live = m_table.newestWithSha256(m_liveSha256);
            if (!live)
                return Result::failure(live.error());
            LiveChange already{live.value().value_or(*chosen.value()), false, 0, 0};
            already.version.live = true;
            return Replacement{already};
        }
        const QString kept = m_locations.versionFile(chosen.value()->sha256);
        const std::optional<QByteArray> bytes = readWhole(kept);
        if (!bytes || Sha256Hex(*bytes) != chosen.value()->sha256)
            return Result::failure(KeptVersionFiles::missingOrDamaged(*chosen.value(), kept));
        return Replacement{NewBytes{*bytes, VersionSource::Restored, versionId}};
    });
}

// Only proposes pages and leaves lot.vl as it is. The plan carries the digest of the list it was
// made from, by which applyPrune can tell that lot.vl has changed since.
Result<PrunePlan> DatabaseStore::prunePlan(int failedRuns)
{
    if (failedRuns < 1)
        return failed<PrunePlan>(QStringLiteral("A page must have failed in at least one run to be pruned."));
    if (auto refused = refreshLive())
        return failed<PrunePlan>(*refused);
    const std::optional<EngineList> list = EngineList::load(m_locations.liveFile);
    if (!list)
        return failed<PrunePlan>(QStringLiteral("There is no engine database to prune: %1.")
                                     .arg(EngineList::unreadable(m_locations.liveFile)));
    const auto dead = DeadPages::find(*m_history, failedRuns);
    if (!dead)
        return failed<PrunePlan>(dead.error());
    PrunePlan plan;
    plan.liveSha256 = list->sha256();
    plan.failedRuns = failedRuns;
    plan.livePages = list->size();
    QSet<QString> proposed;
    // Walks the live list, so the proposals follow its order, and an address listed twice is
    // proposed once. The loop ends when each dead page has been found: with two of them, at
    // entries 0 and 5, entry 6 is not looked at.
    for (qsizetype i = 0; i < list->size() && proposed.size() < dead.value().size(); ++i) {
        const QString entry = list->at(i);
        const auto found = dead.value().constFind(entry);
        if (found != dead.value().constEnd() && !proposed.contains(entry)) {
            proposed.insert(entry);
            plan.entries.append(*found);
        }
    }
    return plan;
}

Result<LiveChange> DatabaseStore::applyPrune(const PrunePlan &plan)
{
    if (plan.entries.isEmpty())
        return failed<LiveChange>(QStringLiteral("There is nothing to prune."));
    return changeLive([&]() -> Result<Replacement> {
        using Result = Result<Replacement>;
        // The bytes as they are now, not as they were when the plan was made.
        const std::optional<EngineList> list = EngineList::load(m_locations.liveFile);
        if (!list || list->sha256() != plan.liveSha256)
            return Result::failure(QStringLiteral("%1 has changed since the pages to prune were chosen; choose them "
                                                  "again.")
                                       .arg(QDir::toNativeSeparators(m_locations.liveFile)));
        QSet<QString> removed;
        for (const PruneProposal &proposal : plan.entries)
            removed.insert(proposal.address);
        const auto parent = liveVersionId();
        if (!parent)
            return Result::failure(parent.error());
        return Replacement{
            NewBytes{PrunedDatabase::textWithout(*list, removed), VersionSource::Pruned, parent.value()}};
    });
}

Result<ImportPreview> DatabaseStore::importPreview(const QString &file)
{
    return DatabaseImport::preview(file);
}

// Stores the bytes held in the preview and does not read the file again, so a file edited since
// the preview makes no difference.
Result<LiveChange> DatabaseStore::import(const ImportPreview &preview)
{
    return replaceLive(preview.bytes, VersionSource::Imported);
}

// Returns the first reason against the target, or nothing, and writes nothing, so it can be asked
// before an export is started.
Failure DatabaseStore::exportRefusal(const QString &file) const
{
    if (file.isEmpty())
        return QStringLiteral("Cannot export the engine database: no file was named.");
    const QString shown = QDir::toNativeSeparators(file);
    const auto refused = [&shown](const QString &reason) {
        return QStringLiteral("Cannot export the engine database to %1: %2.").arg(shown, reason);
    };
    if (m_locations.holds(file))
        return refused(QStringLiteral("it is in Velocast's own data folder, where only Velocast writes"));
    const QFileInfo target(file);
    // The type of what a link points to counts: writing through a link to a device replaces it.
    if (target.exists()) {
        if (target.isDir())
            return refused(QStringLiteral("it is a folder"));
        if (!target.isFile())
            return refused(QStringLiteral("it is not a regular file"));
        // An existing regular file is accepted, and the export replaces its content.
        return std::nullopt;
    }
    // exists follows links, so a link whose target is gone counts as not existing and is caught
    // here.
    if (target.isSymLink())
        return refused(QStringLiteral("it is a link to a file that does not exist"));
    if (!QFileInfo(target.absolutePath()).isDir())
        return refused(
            QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(target.absolutePath())));
    return std::nullopt;
}

// Asks exportRefusal itself, as the target may have changed since a caller last asked. The bytes
// of lot.vl are copied as they are, without being parsed.
Failure DatabaseStore::exportTo(const QString &file) const
{
    if (auto refused = exportRefusal(file))
        return refused;
    const std::optional<QByteArray> bytes = readWhole(m_locations.liveFile);
    if (!bytes)
        return QStringLiteral("There is no engine database to export: %1.")
            .arg(EngineList::unreadable(m_locations.liveFile));
    if (const auto reason = SafeFile::write(file, *bytes))
        return QStringLiteral("Could not write %1: %2.").arg(QDir::toNativeSeparators(file), *reason);
    return std::nullopt;
}
