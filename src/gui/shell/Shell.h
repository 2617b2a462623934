#pragma once

#include "core/storage/DataLocations.h"

#include <QObject>
#include <QPointer>

#include <memory>

class EngineDatabaseWindow;
class FrmMain;
class HistoryWindow;
class IndexNowWindow;
class InterruptedRunsAtStart;
class MetaMaker;
class RunOptionsWindow;
class UpdateServicesWindow;
class Settings;
class Update;
class frmAbout;

// Owns the program's windows. Each exists at most once: it is created on first use, and
// showing it again brings the same window to the front. A closed window is destroyed.
class Shell : public QObject
{
    Q_OBJECT

public:
    // Every window reads and writes the files in locations.
    explicit Shell(DataLocations locations, QObject *parent = nullptr);
    ~Shell() override;

    // Start-up: loads the update dialog (its first-run test runs before anything is
    // visible), then shows it. Meanwhile, on a thread of its own, the history marks the runs
    // that a killed process left 'running'.
    void Main();
    // A submission file to open once the main window first shows, as File > Open would.
    void openWhenMainShows(const QString &path) { m_fileToOpen = path; }

    Update *showUpdate();
    FrmMain *showMain();
    Settings *showSettings();
    MetaMaker *showMetaMaker();
    frmAbout *showAbout();
    HistoryWindow *showHistory();
    EngineDatabaseWindow *showEngineDatabase();
    IndexNowWindow *showIndexNow();
    RunOptionsWindow *showRunOptions();
    UpdateServicesWindow *showUpdateServices();

    // Closes every loaded window except the one given (the window that is already closing).
    void unloadAllExcept(const QObject *closing);

    // Ends the program at once, without asking any window.
    void endProgram();

    FrmMain *mainWindow() const;
    const DataLocations &locations() const { return m_locations; }
    Update *updateDialog() const;

private:
    DataLocations m_locations;
    QString m_fileToOpen;
    QPointer<Update> m_update;
    QPointer<FrmMain> m_main;
    QPointer<Settings> m_settings;
    QPointer<MetaMaker> m_metaMaker;
    QPointer<frmAbout> m_about;
    QPointer<HistoryWindow> m_history;
    QPointer<EngineDatabaseWindow> m_engineDatabase;
    QPointer<IndexNowWindow> m_indexNow;
    QPointer<RunOptionsWindow> m_runOptions;
    QPointer<UpdateServicesWindow> m_updateServices;
    std::unique_ptr<InterruptedRunsAtStart> m_interruptedRuns;
};
