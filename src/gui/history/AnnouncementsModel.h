#pragma once

#include "core/history/AnnouncementRecords.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// The announcements of the history (IndexNow, update-service pings, WebSub publishes), newest
// first, as the History window's Announcements tab lists them. Its columns are the ledger's columns by name, so showing
// one more is one more entry in columns(). Read again every second while one runs; an update keeps the rows that stay,
// and with them the selection.
class AnnouncementsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column {
        // The column of indexnow_announcements it shows.
        QString name;
        QString heading;
    };
    static const QList<Column> &columns();

    explicit AnnouncementsModel(QObject *parent = nullptr);

    // Whether the rows kept their places; when not, the model was reset and the caller
    // selects again.
    bool setAnnouncements(QList<AnnouncementRecord> announcements);
    const AnnouncementRecord &announcement(int row) const { return m_announcements.at(row); }
    // -1 when it is not listed.
    int rowOf(qint64 id) const;
    bool anyRunning() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<AnnouncementRecord> m_announcements;
    // Per shown column, its place among the table's exported values.
    QList<qsizetype> m_valueIndex;
};
