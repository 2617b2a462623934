#pragma once

#include "core/base/Result.h"
#include "core/history/AnnouncementLedger.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which addresses an announcement with "only new and changed pages" sends, by the ledger.
namespace IndexNowPlan {

struct Split {
    QList<AnnouncementLedger::Address> send;
    QList<AnnouncementLedger::Address> skip;
};

// Asks the history at historyPath, on the calling thread, when any of the endpoints last took
// each address; keeps the order within each part.
Result<Split> onlyChanged(const QString &historyPath, const QStringList &endpoints,
                          QList<AnnouncementLedger::Address> addresses);

} // namespace IndexNowPlan
