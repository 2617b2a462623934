#pragma once

#include "core/indexnow/IndexNowAnnouncement.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/storage/DataLocations.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FileDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class SitemapCollector;

// The IndexNow window's "Announce" part: addresses pasted, a file of them or a sitemap, sent as
// "velocast-cli indexnow submit" sends them (the same IndexNowAnnouncement), with a progress
// bar, the counts so far and STOP!. Resume sends what an earlier announcement left unsent.
class AnnouncePart : public QWidget
{
    Q_OBJECT

public:
    // settings gives the key, the key location, the services and the bound as the window's
    // fields hold them, or nothing when they are not usable (it has said why).
    AnnouncePart(DataLocations locations, std::function<std::optional<IndexNowSettings>()> settings,
                 QWidget *parent = nullptr);
    ~AnnouncePart() override;

    bool isAnnouncing() const { return m_announcement || m_collector; }
    // Sends what announcement id left unsent; says why when it cannot.
    void resume(qint64 id);
    // Gives up what is out; the announcement ends 'stopped' and can be resumed.
    void stop();

    void cmdSend_Click();
    void cmdStop_Click();

signals:
    // An announcement ended: the key's health may have changed.
    void announcementFinished();

private:
    void cmdBrowse_Click();
    // Gathers the addresses from the chosen source into announcement; false when it said why.
    bool gather(IndexNowAnnouncement &announcement, AnnouncementStart &start);
    bool gatherSitemap(IndexNowAnnouncement &announcement, const QString &sitemap);
    void follow(IndexNowAnnouncement &announcement);
    void onAnswered(const IndexNowBatchOutcome &outcome);
    void onFinished(const IndexNowAnnouncement::Summary &summary);
    void setAnnouncing(bool announcing);
    void updateSourceFields();

    DataLocations m_locations;
    std::function<std::optional<IndexNowSettings>()> m_settings;
    std::unique_ptr<FileDialog> m_fileDialog;
    QRadioButton *m_optAddresses;
    QRadioButton *m_optFile;
    QRadioButton *m_optSitemap;
    QPlainTextEdit *m_txtAddresses;
    QLineEdit *m_txtFile;
    QPushButton *m_cmdBrowse;
    QLineEdit *m_txtSitemap;
    QCheckBox *m_chkChanged;
    QPushButton *m_cmdSend;
    QPushButton *m_cmdStop;
    QProgressBar *m_progress;
    QLabel *m_lblCounts;
    std::unique_ptr<IndexNowAnnouncement> m_announcement;
    SitemapCollector *m_collector = nullptr;
    int m_stopClicks = 0;
    qsizetype m_answered = 0;
    qsizetype m_accepted = 0;
};
