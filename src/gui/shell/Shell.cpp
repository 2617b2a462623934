/*
 * Builds windows on demand and wires them to one another. The show functions go through showOnce,
 * which fills a QPointer slot when it is empty and otherwise reuses the window in it. Main()
 * begins with the update dialog, and showMain() hands over a waiting file. Requests from the
 * history window go to the main window or to IndexNow, and site fields are copied out of the main
 * window when a window that needs them is shown.
 */
#include "gui/shell/Shell.h"

#include "core/history/HistoryDatabase.h"
#include "core/history/InterruptedRunsAtStart.h"
#include "core/run/SubmissionRun.h"

#include "gui/about/frmAbout.h"
#include "gui/database/EngineDatabaseWindow.h"
#include "gui/history/HistoryWindow.h"
#include "gui/indexnow/IndexNowWindow.h"
#include "gui/settings/RunOptionsWindow.h"
#include "gui/settings/Settings.h"
#include "gui/shell/FrmMain.h"
#include "gui/tools/MetaMaker.h"
#include "gui/update/Update.h"
#include "gui/updateservices/UpdateServicesWindow.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

// The slot is a QPointer, so it turns null by itself once Qt has deleted the closed window, and
// the next call runs create again. Connections made inside create are therefore made once per
// window, not once per showing.
template<typename Window, typename Create> Window *showOnce(QPointer<Window> &slot, Create create)
{
    if (!slot) {
        slot = create();
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

} // namespace

Shell::Shell(DataLocations locations, QObject *parent)
    : QObject(parent)
    , m_locations(std::move(locations))
{
}

// Deleting an empty QPointer does nothing, so windows already closed need no test. FrmMain holds a
// reference to this Shell, whose members are still alive while this body runs.
Shell::~Shell()
{
    delete m_runOptions;
    delete m_engineDatabase;
    delete m_indexNow;
    delete m_history;
    delete m_about;
    delete m_metaMaker;
    delete m_settings;
    delete m_update;
    delete m_main;
}

// Null before the first showMain() and after the window is destroyed; unlike showMain(), it
// creates nothing.
FrmMain *Shell::mainWindow() const
{
    return m_main;
}

Update *Shell::updateDialog() const
{
    return m_update;
}

void Shell::Main()
{
    m_interruptedRuns = std::make_unique<InterruptedRunsAtStart>(m_locations.historyFile);
    showUpdate();
}

Update *Shell::showUpdate()
{
    return showOnce(m_update, [this] { return new Update(*this); });
}

// std::exchange empties m_fileToOpen as the timer is set, so a later showing does not open the
// file again. With main as the timer's context, the call is dropped if the window is destroyed
// first.
FrmMain *Shell::showMain()
{
    FrmMain *main = showOnce(m_main, [this] { return new FrmMain(*this); });
    // After the window is on screen, so that a message about the file has its parent there.
    if (!m_fileToOpen.isEmpty())
        QTimer::singleShot(0, main,
                           [main, path = std::exchange(m_fileToOpen, QString())] { main->openSubmissionFile(path); });
    return main;
}

Settings *Shell::showSettings()
{
    return showOnce(m_settings, [this] { return new Settings(m_locations); });
}

MetaMaker *Shell::showMetaMaker()
{
    return showOnce(m_metaMaker, [] { return new MetaMaker; });
}

frmAbout *Shell::showAbout()
{
    return showOnce(m_about, [] { return new frmAbout; });
}

HistoryWindow *Shell::showHistory()
{
    return showOnce(m_history, [this] {
        // showMain() runs inside create, before the history window is shown, so the history window
        // is raised last and ends up in front.
        auto *history = new HistoryWindow(m_locations);
        // The window asks; the main window's run does the work, with its status line,
        // progress, STOP! and summary.
        FrmMain *main = showMain();
        connect(history, &HistoryWindow::resubmitRequested, main, &FrmMain::resubmitNotAccepted);
        connect(history, &HistoryWindow::resumeRequested, main, &FrmMain::resumeRun);
        // The IndexNow window sends it, with its progress and STOP!.
        connect(history, &HistoryWindow::announcementResumeRequested, this,
                [this](qint64 id) { showIndexNow()->resumeAnnouncement(id); });
        connect(main, &FrmMain::runningChanged, history, &HistoryWindow::setRunInProgress);
        // The signal reports only later changes, so a run already in progress has to be passed on
        // here.
        history->setRunInProgress(main->run().isRunning());
        return history;
    });
}

EngineDatabaseWindow *Shell::showEngineDatabase()
{
    return showOnce(m_engineDatabase, [this] { return new EngineDatabaseWindow(m_locations); });
}

IndexNowWindow *Shell::showIndexNow()
{
    IndexNowWindow *window = showOnce(m_indexNow, [this] { return new IndexNowWindow(m_locations); });
    // Read at every showing: the default key location follows the address typed since.
    if (FrmMain *main = mainWindow())
        window->setSiteAddress(main->fieldText(QStringLiteral("TxtPostUrl")));
    return window;
}

RunOptionsWindow *Shell::showRunOptions()
{
    return showOnce(m_runOptions, [this] { return new RunOptionsWindow(m_locations); });
}

UpdateServicesWindow *Shell::showUpdateServices()
{
    UpdateServicesWindow *window = showOnce(m_updateServices, [this] { return new UpdateServicesWindow(m_locations); });
    // Read at every showing: the title and address typed since count.
    if (FrmMain *main = mainWindow())
        window->setSiteDetails(main->fieldText(QStringLiteral("TxtPostTitle")),
                               main->fieldText(QStringLiteral("TxtPostUrl")));
    return window;
}

void Shell::unloadAllExcept(const QObject *closing)
{
    // Slots without a window give null here. The raw pointers stay valid through the loop because
    // Qt defers the deletion of a closed window to the event loop.
    const QList<QWidget *> windows{m_updateServices, m_runOptions, m_engineDatabase, m_indexNow, m_history,
                                   m_about,          m_metaMaker,  m_settings,       m_update,   m_main};
    for (QWidget *window : windows) {
        if (window && window != closing)
            window->close();
    }
}

void Shell::endProgram()
{
    // Only tells the event loop to return 0; the code after the call still runs until control is
    // back there.
    QCoreApplication::exit(0);
}
