#include "core/indexnow/IndexNowPlan.h"

#include "core/history/AnnouncementQueries.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/HistorySql.h"
#include "core/indexnow/ChangedPages.h"

#include <QHash>

namespace IndexNowPlan {

Result<Split> onlyChanged(const QString &historyPath, const QStringList &endpoints,
                          QList<AnnouncementLedger::Address> addresses)
{
    const auto opened = HistoryDatabase::open(historyPath);
    if (!opened)
        return Result<Split>::failure(opened.error());
    const QSqlDatabase database = opened.value()->connection();
    Split split;
    {
        // One read transaction: half a million lookups see one state of the file, and SQLite
        // takes its shared lock once instead of for each of them.
        if (auto refused = HistorySql::exec(database, QStringLiteral("BEGIN")))
            return Result<Split>::failure(*refused);
        AnnouncementQueries::LastAcceptance lastAcceptance(database, endpoints, addresses.size());
        // A sitemap gives many pages the same lastmod: each text is read as a date once.
        QHash<QString, QDateTime> lastModified;
        QString lastText;
        QDateTime lastTime;
        for (AnnouncementLedger::Address &address : addresses) {
            const auto accepted = lastAcceptance.of(address.address);
            if (!accepted) {
                HistorySql::rollback(database);
                return Result<Split>::failure(accepted.error());
            }
            bool due = !accepted.value().isValid();
            if (!due) {
                if (address.lastmod != lastText || lastText.isNull()) {
                    auto changed = lastModified.constFind(address.lastmod);
                    if (changed == lastModified.constEnd())
                        changed = lastModified.insert(address.lastmod, ChangedPages::lastModified(address.lastmod));
                    lastText = changed.key();
                    lastTime = changed.value();
                }
                due = ChangedPages::isDue(lastTime, accepted.value());
            }
            (due ? split.send : split.skip).append(std::move(address));
        }
    }
    HistorySql::rollback(database);
    return split;
}

} // namespace IndexNowPlan
