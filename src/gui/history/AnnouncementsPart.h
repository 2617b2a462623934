#pragma once

#include "core/history/AnnouncementHistory.h"
#include "core/history/HistoryDatabase.h"

#include <QWidget>

#include <memory>
#include <optional>

class AnnouncedAddressesModel;
class AnnouncementsModel;
class QComboBox;
class FileDialog;
class QPushButton;
class QTableView;

// The History window's Announcements tab: the announcements of one channel or all, newest first,
// and the addresses of the selected one with each service's answer, loaded as the view scrolls;
// Export CSV writes them all, and Resume asks whoever announces to send what an IndexNow
// announcement left unsent.
class AnnouncementsPart : public QWidget
{
    Q_OBJECT

public:
    // Exports start in exportFolder.
    AnnouncementsPart(const QString &exportFolder, QWidget *parent = nullptr);
    ~AnnouncementsPart() override;

    // Nothing is shown until the history is given.
    void setHistory(std::shared_ptr<HistoryDatabase> database);
    // Reads the announcements again, and the selected one's addresses while it runs.
    void refresh();
    bool anyRunning() const;
    std::optional<qint64> selectedId() const;
    void selectAnnouncement(qint64 id);

signals:
    void resumeRequested(qint64 id);
    void readFailed(const QString &reason);

private:
    void announcementSelected();
    void updateButtons();
    void exportCsv();
    // What the channel filter lets through.
    QList<AnnouncementRecord> shownOf(QList<AnnouncementRecord> announcements) const;

    std::unique_ptr<AnnouncementHistory> m_history;
    std::unique_ptr<FileDialog> m_fileDialog;
    AnnouncementsModel *m_announcements = nullptr;
    AnnouncedAddressesModel *m_addresses = nullptr;
    QTableView *m_announcementsView = nullptr;
    QTableView *m_addressesView = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_export = nullptr;
    // The channel shown; "All" has no data.
    QComboBox *m_channel = nullptr;
};
