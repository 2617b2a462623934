#include "core/indexnow/IndexNowPlan.h"

#include "core/history/AnnouncementQueries.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/HistorySql.h"
#include "core/indexnow/ChangedPages.h"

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
        AnnouncementQueries::LastAcceptance lastAcceptance(database, endpoints);
        for (AnnouncementLedger::Address &address : addresses) {
            const auto accepted = lastAcceptance.of(address.address);
            if (!accepted) {
                HistorySql::rollback(database);
                return Result<Split>::failure(accepted.error());
            }
            (ChangedPages::isDue(address.lastmod, accepted.value()) ? split.send : split.skip)
                .append(std::move(address));
        }
    }
    HistorySql::rollback(database);
    return split;
}

} // namespace IndexNowPlan
