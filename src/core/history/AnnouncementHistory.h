#pragma once

#include "core/base/Failure.h"

#include "core/base/Result.h"
#include "core/history/AnnouncementRecords.h"
#include "core/history/HistoryDatabase.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// What the History window's IndexNow tab and "velocast-cli indexnow history" read from the
// ledger: the announcements, newest first, and the addresses of one a page at a time, so that
// an announcement of half a million addresses opens with its first page.
class AnnouncementHistory
{
public:
    explicit AnnouncementHistory(std::shared_ptr<HistoryDatabase> database);

    // Newest first; limit < 0 for all of them.
    Result<QList<AnnouncementRecord>> announcements(qsizetype limit = -1) const;
    // Nothing in the value when there is no such announcement.
    Result<std::optional<AnnouncementRecord>> announcement(qint64 id) const;

    // Which addresses of an announcement to read: those after an endpoint and address (keyset
    // paging along the table's key, so a page costs the same however far the reader is).
    struct AddressPage {
        QString afterEndpoint;
        QString afterAddress;
        qsizetype limit = 200;
        // Only those no service took: unsent, refused or failed (not those left out as unchanged).
        bool onlyNotAccepted = false;
    };
    // Ordered by endpoint, then address.
    Result<QList<AnnouncedAddress>> addresses(qint64 id, const AddressPage &page) const;

    // Writes every address of the announcement as CSV to path through SafeFile, in the ledger's
    // exported columns; the reason when it cannot.
    Failure exportAddresses(qint64 id, const QString &path) const;

    // Where the next page starts after the page read.
    static AddressPage after(const QList<AnnouncedAddress> &read, AddressPage page);

private:
    std::shared_ptr<HistoryDatabase> m_database;
};
