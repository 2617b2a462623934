#pragma once

#include "core/indexnow/IndexNowSettings.h"
#include "core/storage/DataLocations.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class AnnouncePart;
class FileDialog;
class Inet;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

// Sets up IndexNow: the site's key, the file that proves it, the service, how long retries may
// take, and whether every completed "Submit!" also announces the site there. The values take
// effect at the next run, which reads them itself. Its "Announce" part sends addresses, a file
// of them or a sitemap's with the values as they stand in the window.
class IndexNowWindow : public QDialog
{
    Q_OBJECT

public:
    // The key and the service are read from and saved to locations' settings.
    explicit IndexNowWindow(DataLocations locations, QWidget *parent = nullptr);
    ~IndexNowWindow() override;

    // The main window's address, from which the default key location follows.
    void setSiteAddress(const QString &address);
    // Shows the Announce part and sends what announcement id left unsent.
    void resumeAnnouncement(qint64 id);
    // Reads again which keys stopped working, from the ledger.
    void refreshKeyHealth();

    void cmdGenerate_Click();
    void cmdSaveKeyFile_Click();
    void cmdCheckKeyFile_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void Form_Load();
    // Where the key file is looked for when the location field is left empty; empty when
    // the main window holds no site address.
    QString defaultKeyLocation() const;
    void showDefaultKeyLocation();
    void showCheckResult(const QString &text);
    // The settings as the fields hold them; nothing, after saying why, when one is not usable.
    std::optional<IndexNowSettings> fieldSettings();

    DataLocations m_locations;
    QString m_siteAddress;
    QLineEdit *m_txtKey;
    QLineEdit *m_txtKeyLocation;
    QLineEdit *m_txtEndpoint;
    QCheckBox *m_chkOnSubmit;
    QSpinBox *m_spnMaxWait;
    QTabWidget *m_tabs;
    AnnouncePart *m_announce;
    QLabel *m_lblKeyHealth;
    QPushButton *m_cmdCheckKeyFile;
    QPlainTextEdit *m_txtCheckResult;
    Inet *m_inet;
    std::unique_ptr<FileDialog> m_fileDialog;
    bool m_checking = false;
};
