#pragma once

#include "core/storage/DataLocations.h"

#include "core/history/HistoryDatabase.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AnnouncementsPart;
class FileDialog;
class QComboBox;
class RecordsPanel;
class QPlainTextEdit;
class QTabWidget;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class RunHistory;
class RunsModel;
class TargetsModel;
struct RunRecord;

// The runs the history keeps, newest first, and the targets of the selected one with how
// each went and where its time went; in a second tab, the IndexNow announcements. It only reads the history and deletes
// from it: a resubmit or resume is asked of whoever runs submissions, through the signals.
//
// While a run goes on, in this process or in another one, the window reads the runs and the
// selected run's new rows every second, and stops once nothing runs.
//
// A plain window rather than a dialog: a dialog makes its first button the default, and
// Enter in a table would then ask for a resubmit.
class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds PollInterval{1000};

    // Shows the runs of locations.historyFile; exports start in the data folder.
    explicit HistoryWindow(const DataLocations &locations, QWidget *parent = nullptr);
    ~HistoryWindow() override;

    std::optional<qint64> selectedRunId() const;
    // Selects the run when it is listed, the one just started for example.
    void selectRun(qint64 runId);

public slots:
    // While a run of this program goes on, no other may start, and the window keeps reading.
    void setRunInProgress(bool inProgress);
    // Reads the runs again and what the selected run wrote since the last look.
    void refresh();

signals:
    // The pages the run did not get accepted are to be sent again.
    void resubmitRequested(qint64 runId);
    // The run is to go on after the last page it tried.
    void resumeRequested(qint64 runId);
    // The IndexNow announcement is to send what it left unsent.
    void announcementResumeRequested(qint64 id);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createRunsPart();
    QWidget *createTargetsPart();
    QWidget *createDetailPart();
    void setTabOrder();
    void showUnavailable(const QString &reason);
    void showReadFailure(const QString &reason);
    const RunRecord *selectedRun() const;
    void runSelected();
    void targetSelected();
    void updateButtons();
    void updatePolling();
    void exportCsv();
    void deleteRun();

    std::unique_ptr<RunHistory> m_history;
    std::unique_ptr<FileDialog> m_fileDialog;
    RunsModel *m_runs = nullptr;
    TargetsModel *m_targets = nullptr;
    QSortFilterProxyModel *m_sortedTargets = nullptr;
    RecordsPanel *m_panel = nullptr;
    QTabWidget *m_tabs = nullptr;
    AnnouncementsPart *m_announcements = nullptr;
    QTableView *m_runsView = nullptr;
    QTableView *m_targetsView = nullptr;
    QComboBox *m_filter = nullptr;
    QPlainTextEdit *m_details = nullptr;
    QTabWidget *m_answerTabs = nullptr;
    QPlainTextEdit *m_answerText = nullptr;
    QPlainTextEdit *m_answerRaw = nullptr;
    QPushButton *m_resubmit = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_delete = nullptr;
    QTimer m_poll;
    bool m_runInProgress = false;
};
