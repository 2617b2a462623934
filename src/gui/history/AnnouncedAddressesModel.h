#pragma once

#include "core/history/AnnouncementHistory.h"
#include "core/history/AnnouncementRecords.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

// The addresses of one IndexNow announcement, one row per address and service, read a page at
// a time as the view scrolls down (Qt's canFetchMore/fetchMore), like a run's targets: an
// announcement of half a million addresses opens with its first page.
class AnnouncedAddressesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Endpoint,
        Address,
        State,
        Attempts,
        AnsweredAt,
        ColumnCount
    };
    static constexpr qsizetype PageSize = 300;

    explicit AnnouncedAddressesModel(QObject *parent = nullptr);

    // Shows an announcement from its first page; no history or no announcement shows nothing.
    void showAnnouncement(const AnnouncementHistory *history, std::optional<qint64> id);
    std::optional<qint64> announcementId() const { return m_id; }
    // Reads the rows loaded so far again: a running announcement answers them as it goes.
    void refreshLoaded();
    const AnnouncedAddress &address(int row) const { return m_addresses.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A page could not be read; loading stops until the announcement is shown again.
    void readFailed(const QString &reason);

private:
    QVariant display(const AnnouncedAddress &address, int column) const;

    const AnnouncementHistory *m_history = nullptr;
    std::optional<qint64> m_id;
    QList<AnnouncedAddress> m_addresses;
    AnnouncementHistory::AddressPage m_next;
    bool m_atEnd = true;
};
