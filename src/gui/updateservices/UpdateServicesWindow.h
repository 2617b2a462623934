#pragma once

#include "core/announce/ChannelRecorder.h"
#include "core/announce/ServiceAnswer.h"
#include "core/storage/DataLocations.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class UpdateServicePing;

// Options -> Update Services: the list of update services the site is pinged to, what the ping
// says (the site's name and feed), "Ping Now" with each service's answer as it comes, and
// whether every completed Submit! also pings them and publishes the feed to its hubs. OK keeps
// the list in update-services.txt and the rest in settings.ini.
class UpdateServicesWindow : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateServicesWindow(DataLocations locations, QWidget *parent = nullptr);
    ~UpdateServicesWindow() override;

    // The main window's title and address, read each time the window is shown: the name
    // stands in for an empty site name, the address is what Ping Now announces.
    void setSiteDetails(const QString &title, const QString &address);

    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdReset_Click();
    void cmdPingNow_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    bool isPinging() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    QStringList services() const;
    void showServices(const QStringList &services);
    void onAnswered(const ServiceAnswer &answer);
    void onPingFinished(const ChannelResult &result);

    DataLocations m_locations;
    QString m_siteTitle;
    QTreeWidget *m_lstServices;
    QLineEdit *m_txtService;
    QLineEdit *m_txtSiteName;
    QLineEdit *m_txtSiteUrl;
    QLineEdit *m_txtFeed;
    QCheckBox *m_chkPingOnSubmit;
    QCheckBox *m_chkPublishOnSubmit;
    QPushButton *m_cmdPingNow;
    QPointer<UpdateServicePing> m_ping;
    std::unique_ptr<ChannelRecorder> m_recorder;
};
