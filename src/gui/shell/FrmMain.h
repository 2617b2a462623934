#pragma once

#include "core/storage/DataLocations.h"

#include "core/run/SubmissionView.h"
#include "core/workflow/RunTargets.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class All_Done;
class FileCommands;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class Shell;
class RunRecording;
class SubmissionRun;

// The main window: the site record typed by the user, the controls of the submission run,
// and the menus and toolbar through which every other command is reached.
class FrmMain : public QMainWindow, public SubmissionView
{
    Q_OBJECT

public:
    explicit FrmMain(Shell &shell, QWidget *parent = nullptr);
    ~FrmMain() override;
    // The files the program reads and writes, the shell's.
    const DataLocations &locations() const;

    // The text of one site record field (or of the status box Text7), named by its control.
    QString fieldText(const QString &controlName) const;
    void setFieldText(const QString &controlName, const QString &text);
    void setSiteDetails(const SiteDetails &details);

    // Replaces how addresses reach the desktop's browser (tests record them instead).
    using UrlOpener = std::function<void(const QUrl &)>;
    void setUrlOpener(UrlOpener opener);

    // Runs the menu handler that a toolbar button's key names; other keys do nothing.
    void Toolbar1_ButtonClick(const QString &key);

    void mnuNew_Click();
    void mnuOpen_Click();
    void MenuSave_Click();
    void MenuSaveAs_Click();
    void MenuExit_Click();
    void mnuMeta_Click();
    void mnuSettings_Click();
    void mnuHistory_Click();
    void mnuEngineDatabase_Click();
    void mnuIndexNow_Click();
    void mnuRunOptions_Click();
    void mnuUpdateServices_Click();
    void menuhelp_Click();
    void mnuHomepage_Click();
    void menuUpade_Click();
    void mnuAbout_Click();
    void Label9_Click();
    void Command3_Click();
    void Command1_Click();
    void Command2_Click();

    SubmissionRun &run() { return *m_run; }

    // A new run from one the history kept: its refused and failed pages, or the pages it never
    // tried, with the details it sent. Nothing happens while a run is in progress.
    void resubmitNotAccepted(qint64 runId);
    // A submission file named on the command line, read as File > Open reads the one chosen.
    void openSubmissionFile(const QString &path);
    void resumeRun(qint64 runId);

signals:
    void runningChanged(bool running);

public:
    SiteDetails siteDetails() const override;
    void setCaption(const QString &caption) override;
    void setRunning(bool running) override;
    void setStatusText(const QString &text) override;
    void setProgress(qsizetype value, qsizetype maximum) override;
    void showMessage(const QString &text) override;
    void showSummary(qsizetype pageCount) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // None: the menu bar and the toolbar offer no menu of their own on a right click.
    QMenu *createPopupMenu() override;
    void showEvent(QShowEvent *event) override;

private:
    // Every command of the menus and the toolbar, declared once: its menu item, the handler,
    // and the toolbar button that runs the same handler, if any.
    struct Command {
        const char *menu;
        const char *name;
        const char *text;
        void (FrmMain::*handler)();
        const char *buttonKey = nullptr;
        const char *buttonCaption = nullptr;
        const char *buttonTooltip = nullptr;
        int buttonImage = 0;
    };
    static const std::vector<Command> &commands();
    void createActions();
    QWidget *createBanner();
    QWidget *createWelcomeTab();
    QWidget *createGeneralInfoTab();
    QWidget *createWebsiteInfoTab();
    QWidget *createSubmitTab();
    void Form_Load();
    void Form_QueryUnload();
    void OpenInBrowser(const QString &address);
    void bindSiteFields();
    void startPlannedRun(qint64 runId, RunKind kind);
    QLineEdit *editOf(const QString &controlName) const;

    Shell &m_shell;
    UrlOpener m_openUrl;
    std::unique_ptr<FileCommands> m_fileCommands;
    bool m_centred = false;
    QTabWidget *m_ssTab1 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_comboCountry = nullptr;
    QComboBox *m_comboState = nullptr;
    QPushButton *m_command1 = nullptr;
    QPushButton *m_command2 = nullptr;
    QProgressBar *m_progressBar1 = nullptr;
    QLineEdit *m_text7 = nullptr;
    SubmissionRun *m_run = nullptr;
    RunRecording *m_recording = nullptr;
    // The controls that hold the site record, each with its field; bound once at load.
    struct SiteField {
        QString controlName;
        SiteDetails::Field field;
        QWidget *control;
        QLineEdit *edit;
    };
    std::vector<SiteField> m_siteFields;
    QPointer<All_Done> m_allDone;
};
