#include "core/history/HistoryDatabase.h"

#include "core/base/ApplicationInfo.h"
#include "core/history/HistorySchema.h"
#include "core/history/HistorySql.h"
#include "core/history/InterruptedAnnouncements.h"
#include "core/history/InterruptedRuns.h"

#include <QDir>
#include <QSqlQuery>

#include <atomic>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<quint64> opened{0};
    return QStringLiteral("velocast-history-%1").arg(++opened);
}

// The connection's settings that SQLite does not keep in the file.
Failure configure(const QSqlDatabase &database)
{
    QSqlQuery journal(database);
    if (!journal.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !journal.next())
        return HistorySql::failure(QStringLiteral("Cannot switch the history to WAL"), journal);
    // A file system without shared memory (some network folders) keeps another mode; the
    // history still works there, only writers wait for readers.
    journal.finish();
    for (const char *pragma : {
             // One sync per batch (about one a second) keeps a batch once it is committed, even
             // through a power loss.
             "PRAGMA synchronous = FULL",
             "PRAGMA foreign_keys = ON",
         }) {
        if (auto refused = HistorySql::exec(database, QString::fromLatin1(pragma)))
            return refused;
    }
    return std::nullopt;
}

} // namespace

Result<std::shared_ptr<HistoryDatabase>> HistoryDatabase::open(const QString &path)
{
    std::shared_ptr<HistoryDatabase> opened(new HistoryDatabase(uniqueConnectionName(), path));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), opened->m_connectionName);
    if (!database.isValid())
        return Result<std::shared_ptr<HistoryDatabase>>::failure(QStringLiteral("Qt's SQLite driver is not installed"));
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    auto failed = [&path](const QString &reason) {
        return Result<std::shared_ptr<HistoryDatabase>>::failure(
            QStringLiteral("%1 (%2)").arg(reason, QDir::toNativeSeparators(path)));
    };
    if (!database.open())
        return failed(HistorySql::failure(QStringLiteral("Cannot open the run history"), database));
    if (auto refused = configure(database))
        return failed(*refused);
    if (auto refused = HistorySchema::ensure(database))
        return failed(*refused);
    if (auto refused = InterruptedRuns::finish(database))
        return failed(*refused);
    if (auto refused = InterruptedAnnouncements::finish(database))
        return failed(*refused);
    return opened;
}

HistoryDatabase::HistoryDatabase(QString connectionName, QString path)
    : m_connectionName(std::move(connectionName))
    , m_path(std::move(path))
{
}

HistoryDatabase::~HistoryDatabase()
{
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (database.isOpen())
            database.close();
    }
    // Only once no QSqlDatabase copy is left, or Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase HistoryDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}
