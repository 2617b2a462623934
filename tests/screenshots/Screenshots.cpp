// Renders every window of the program on the offscreen platform into PNG files, so the
// pictures in the README always show the current windows. It drives the real windows against
// the sandbox server on loopback: the database is downloaded, a site submitted and the
// summary shown, as a person would. Usage: velocast-screenshots DIR
#include "core/enginelist/EngineList.h"
#include "core/history/RunLedger.h"
#include "core/run/SubmissionRun.h"
#include "core/versions/DatabaseStore.h"
#include "gui/about/frmAbout.h"
#include "gui/database/EngineDatabaseWindow.h"
#include "gui/database/ImportPreviewDialog.h"
#include "gui/database/PruneDialog.h"
#include "gui/history/HistoryWindow.h"
#include "gui/indexnow/AnnouncePart.h"
#include "gui/indexnow/IndexNowWindow.h"
#include "gui/settings/RunOptionsWindow.h"
#include "gui/settings/Settings.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "gui/tools/MetaMaker.h"
#include "gui/update/Update.h"
#include "gui/updateservices/UpdateServicesWindow.h"
#include "gui/widgets/MessageBox.h"
#include "sandbox/SandboxServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

namespace {

// The files of the program started in this harness's HOME, made as velocast makes them.
DataLocations userLocations()
{
    return DataLocations::forUser(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString g_folder;
// The FFA page of the sandbox that answers "404 Not Found" in the pictured run.
constexpr int RefusingPage = 5;

void save(QWidget *window, const QString &name)
{
    window->show();
    QCoreApplication::processEvents();
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!window->grab().save(path))
        qFatal("could not write %s", qPrintable(path));
}

// The IndexNow window set up against the sandbox, its key file checked. The site address is
// the sandbox's, so that the check never leaves the computer.
void showIndexNow(IndexNowWindow &window, const SandboxServer &sandbox, const QString &key)
{
    window.setSiteAddress(QString::fromStdString(sandbox.baseUrl()) + QStringLiteral("/"));
    window.findChild<QLineEdit *>(QStringLiteral("txtKey"))->setText(key);
    window.findChild<QLineEdit *>(QStringLiteral("txtEndpoint"))
        ->setText(QString::fromStdString(sandbox.baseUrl()) + QStringLiteral("/indexnow"));
    window.findChild<QCheckBox *>(QStringLiteral("chkOnSubmit"))->setChecked(true);
    window.show();
    window.cmdCheckKeyFile_Click();
}

void waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!condition()) {
        if (deadline.hasExpired())
            qFatal("the windows did not reach the state to be pictured");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

void writeEndpoints(const QString &configHome, int port)
{
    QDir().mkpath(configHome + QStringLiteral("/velocast3"));
    QFile file(configHome + QStringLiteral("/velocast3/endpoints.conf"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write endpoints.conf");
    file.write("VendorWebBase=http://127.0.0.1:" + QByteArray::number(port)
               + "\nSubmissionHost=127.0.0.1:" + QByteArray::number(port) + "\n");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// lot.vl replaced as a download or an import would replace it, and kept as a version.
void recordLive(const QByteArray &bytes, VersionSource source)
{
    auto store = DatabaseStore::open(userLocations());
    if (!store)
        qFatal("cannot open the versions: %s", qPrintable(store.error()));
    if (!store.value().replaceLive(bytes, source))
        qFatal("cannot keep a version");
}

// A few versions behind the downloaded one: an error page the vendor's server once sent in place
// of the list, and a list of the user's own with two pages more. Then three runs in which two
// pages of it never answered, for the prune dialog to propose.
void growEngineDatabase()
{
    const std::optional<EngineList> downloaded = EngineList::load(userLocations().liveFile);
    if (!downloaded || downloaded->size() < 4)
        qFatal("the download left no engine database to picture");
    QByteArray own;
    for (qsizetype i = 0; i < downloaded->size(); ++i)
        own += downloaded->at(i).toUtf8() + "\r\n";
    own += "http://links.sunnygarden.example/add.cgi\r\nhttp://ffa.rosegarden.example/links.pl\r\n";
    recordLive("<html><head><title>503 Service Unavailable</title></head></html>\r\n", VersionSource::Download);
    recordLive(own, VersionSource::Imported);

    auto history = HistoryDatabase::open(userLocations().historyFile);
    if (!history)
        qFatal("cannot open the history: %s", qPrintable(history.error()));
    RunLedger ledger(history.value());
    const QString errors[] = {QStringLiteral("Could not resolve host: links.sunnygarden.example"),
                              QStringLiteral("Connection timed out after 30001 milliseconds")};
    for (int run = 0; run < DatabaseStore::DefaultFailedRuns; ++run) {
        RunStart start;
        start.title = QStringLiteral("Sunny Garden Tips");
        start.url = QStringLiteral("http://sunnygarden.example/");
        start.pages = 2;
        const auto runId = ledger.beginRun(start);
        if (!runId)
            qFatal("cannot record a run");
        QList<TargetRecord> targets;
        for (const QString &address : {QStringLiteral("http://links.sunnygarden.example/add.cgi"),
                                       QStringLiteral("http://ffa.rosegarden.example/links.pl")}) {
            TargetRecord target;
            target.position = targets.size() + 1;
            target.address = address;
            target.state = 11;
            target.error = errors[targets.size()];
            target.startedAt = QDateTime::currentDateTimeUtc();
            targets.append(target);
        }
        if (ledger.appendTargets(runId.value(), targets) || ledger.endRun(runId.value(), RunOutcome::Completed))
            qFatal("cannot record a run");
    }
}

// The History window with the sandbox's run (run 1) selected, and in it the page that refused
// the record, so that its status, its reason and its answer as text show.
void saveHistoryWindow(Shell &shell, const QString &prefix)
{
    HistoryWindow *window = shell.showHistory();
    window->selectRun(1);
    auto *targets = window->findChild<QTableView *>(QStringLiteral("targetsTable"));
    targets->setCurrentIndex(targets->model()->index(RefusingPage - 1, 0));
    save(window, prefix + QStringLiteral("history"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The IndexNow window's Announce part after it sent a few of the sandbox's pages, only those
// new or changed, and the History window's Announcements tab listing that announcement. The ledger's
// times are set to one fixed moment, so that the pictures stay the same from one rendering to
// the next.
void saveAnnouncement(Shell &shell, IndexNowWindow &window, const SandboxServer &sandbox)
{
    window.findChild<QTabWidget *>(QStringLiteral("tabsIndexNow"))->setCurrentIndex(1);
    QStringList pages;
    for (const char *path : {"/", "/tips/roses.html", "/tips/tulips.html", "/tips/watering.html"})
        pages.append(QString::fromStdString(sandbox.baseUrl()) + QLatin1String(path));
    window.findChild<QPlainTextEdit *>(QStringLiteral("txtAddresses"))->setPlainText(pages.join(QLatin1Char('\n')));
    window.findChild<QCheckBox *>(QStringLiteral("chkChanged"))->setChecked(true);
    auto *part = window.findChild<AnnouncePart *>(QStringLiteral("announcePart"));
    part->cmdSend_Click();
    waitFor([part] { return !part->isAnnouncing(); });
    save(&window, QStringLiteral("indexnow-announce"));

    auto history = HistoryDatabase::open(userLocations().historyFile);
    if (!history)
        qFatal("cannot open the history: %s", qPrintable(history.error()));
    QSqlQuery query(history.value()->connection());
    for (const char *statement :
         {"UPDATE indexnow_announcements SET started_at = '2026-12-17T09:30:00.000Z', "
          "ended_at = '2026-12-17T09:30:01.000Z' WHERE source <> 'after run'",
          "UPDATE indexnow_requests SET started_at = '2026-12-17T09:30:00.000Z', total_ms = 42",
          "UPDATE indexnow_addresses SET answered_at = '2026-12-17T09:30:01.000Z' WHERE answered_at IS NOT NULL"}) {
        if (!query.exec(QLatin1String(statement)))
            qFatal("cannot fix the ledger's times");
    }
    HistoryWindow *historyWindow = shell.showHistory();
    historyWindow->findChild<QTabWidget *>(QStringLiteral("historyTabs"))->setCurrentIndex(1);
    historyWindow->refresh();
    save(historyWindow, QStringLiteral("history-indexnow"));
    historyWindow->findChild<QTabWidget *>(QStringLiteral("historyTabs"))->setCurrentIndex(0);
    historyWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The Engine Database window with the imported list, the live one, selected: what it changed
// against the error page before it. Then the prune dialog over it and the preview of a list to
// import; their names begin with prefix.
void saveEngineDatabaseWindows(Shell &shell, const QString &prefix)
{
    EngineDatabaseWindow *window = shell.showEngineDatabase();
    waitFor([window] {
        const QString state = window->findChild<QLabel *>(QStringLiteral("comparisonState"))->text();
        return !state.startsWith("Comparing") && !state.startsWith("Reading");
    });
    save(window, prefix + QStringLiteral("engine-database"));

    window->findChild<QPushButton *>(QStringLiteral("pruneButton"))->click();
    auto *prune = window->findChild<PruneDialog *>();
    waitFor([prune] { return !prune->isPlanning(); });
    save(prune, prefix + QStringLiteral("prune-dialog"));
    prune->reject();

    const QString file = QDir::homePath() + QStringLiteral("/garden-links.txt");
    writeFile(file, "http://links.sunnygarden.example/add.cgi\r\nhttp://ffa.rosegarden.example/links.pl\r\n"
                    "http://links.sunnygarden.example/add.cgi\r\nwww.tulips.example/ffa.cgi\r\n"
                    "http://freelinks.example/cgi-bin/add.cgi\r\n");
    const auto preview = DatabaseStore::importPreview(file);
    if (!preview)
        qFatal("%s", qPrintable(preview.error()));
    auto *dialog = new ImportPreviewDialog(preview.value(), window);
    save(dialog, prefix + QStringLiteral("import-preview"));
    delete dialog;
    delete window;
}

// The Update Services window with three of the sandbox's services pinged: one takes the
// extended call, one only the plain one, one refuses.
void showUpdateServices(UpdateServicesWindow &window, const SandboxServer &sandbox)
{
    const QString base = QString::fromStdString(sandbox.baseUrl());
    window.setSiteDetails(QStringLiteral("Sunny Garden Tips"), base + QStringLiteral("/"));
    window.cmdRemove_Click();
    auto *service = window.findChild<QLineEdit *>(QStringLiteral("txtService"));
    for (const char *path : {"/RPC2", "/RPC2/plain", "/RPC2/refusing"}) {
        service->setText(base + QLatin1String(path));
        window.cmdAdd_Click();
    }
    window.findChild<QLineEdit *>(QStringLiteral("txtFeed"))->setText(base + QStringLiteral("/feeds/atom.xml"));
    window.findChild<QCheckBox *>(QStringLiteral("chkPingOnSubmit"))->setChecked(true);
    window.findChild<QCheckBox *>(QStringLiteral("chkPublishOnSubmit"))->setChecked(true);
    window.show();
    window.cmdPingNow_Click();
    QElapsedTimer waited;
    waited.start();
    while (window.isPinging() && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    const QString configHome = home.path() + QStringLiteral("/config");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_folder);
    MessageBox::setInterceptor([](const QString &, QMessageBox::Icon) {});

    SandboxServer sandbox({.pages = 12});
    // A fixed key keeps the pictures the same from one rendering to the next.
    const QString indexNowKey = QStringLiteral("5f3c8e2a9b7d4c1e8f6a2b9c7d3e1f05");
    sandbox.serveIndexNowKey(indexNowKey.toStdString());
    // The sandbox's usual port makes the pictures show the address a user sees.
    if (!sandbox.start(8480) && !sandbox.start())
        qFatal("cannot start the sandbox server");
    writeEndpoints(configHome, sandbox.port());

    Shell shell{userLocations()};
    shell.Main();
    Update *update = shell.updateDialog();
    save(update, QStringLiteral("update"));
    update->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    waitFor([update] { return update->findChild<QPushButton *>(QStringLiteral("Command4"))->isVisible(); });
    save(update, QStringLiteral("update-done"));
    update->Command4_Click();

    FrmMain *main = shell.mainWindow();
    auto *tabs = main->findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    main->setFieldText(QStringLiteral("TxtPostTitle"), QStringLiteral("Sunny Garden Tips"));
    main->setFieldText(QStringLiteral("TxtPostUrl"), QStringLiteral("http://sunnygarden.example/"));
    main->setFieldText(QStringLiteral("TxtPostEmail"), QStringLiteral("tips@sunnygarden.example"));
    main->setFieldText(QStringLiteral("Combo1"), QStringLiteral("Personal"));
    main->setFieldText(QStringLiteral("Text1"), QStringLiteral("garden, flowers, tips"));
    main->setFieldText(QStringLiteral("Text6"), QStringLiteral("Weekly tips for a sunny garden"));
    main->setFieldText(QStringLiteral("TxtFirstName"), QStringLiteral("Ada"));
    main->setFieldText(QStringLiteral("TxtLastName"), QStringLiteral("Gardener"));
    main->setFieldText(QStringLiteral("TxtCity"), QStringLiteral("Springfield"));
    main->setFieldText(QStringLiteral("ComboCountry"), QStringLiteral("UNITED STATES OF AMERICA"));
    const QString tabNames[] = {QStringLiteral("main-welcome"), QStringLiteral("main-general-info"),
                                QStringLiteral("main-website-info"), QStringLiteral("main-submit")};
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        save(main, tabNames[tab]);
    }

    // A slow page holds the run in the middle long enough to be pictured; another refuses.
    sandbox.setFault("/ffa/8/links.cgi", {.delay = std::chrono::milliseconds(1500)});
    sandbox.setFault("/ffa/" + std::to_string(RefusingPage) + "/links.cgi", {.status = 404});
    main->run().setPauseInterval(std::chrono::milliseconds(200));
    bool summaryShown = false;
    All_Done::setShownHook([&](All_Done &summary) {
        save(&summary, QStringLiteral("summary"));
        summary.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        summaryShown = true;
    });
    main->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    waitFor([&] { return sandbox.requestCount() >= 9; });
    save(main, QStringLiteral("main-running"));
    waitFor([&] { return !main->run().isRunning() && summaryShown; });
    All_Done::setShownHook({});

    save(shell.showSettings(), QStringLiteral("settings"));
    MetaMaker *meta = shell.showMetaMaker();
    const std::pair<const char *, const char *> metaFields[] = {{"Text1", "Sunny Garden Tips"},
                                                                {"Text2", "garden, flowers, tips"},
                                                                {"Text3", "Weekly tips for a sunny garden"}};
    for (const auto &[name, text] : metaFields)
        meta->findChild<QLineEdit *>(QLatin1String(name))->setText(QLatin1String(text));
    meta->Command1_Click();
    save(meta, QStringLiteral("meta-tag-builder"));
    save(shell.showAbout(), QStringLiteral("about"));

    IndexNowWindow *indexNow = shell.showIndexNow();
    showIndexNow(*indexNow, sandbox, indexNowKey);
    save(indexNow, QStringLiteral("indexnow"));
    saveAnnouncement(shell, *indexNow, sandbox);
    save(shell.showRunOptions(), QStringLiteral("run-options"));
    UpdateServicesWindow *updateServices = shell.showUpdateServices();
    showUpdateServices(*updateServices, sandbox);
    save(updateServices, QStringLiteral("update-services"));
    saveHistoryWindow(shell, QString());
    growEngineDatabase();
    saveEngineDatabaseWindows(shell, QString());

    // As a desktop set to 144 dots per inch shows the 9-point font.
    QFont larger = QApplication::font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    QDir().mkpath(g_folder + QStringLiteral("/large-font"));
    IndexNowWindow largeIndexNow{userLocations()};
    showIndexNow(largeIndexNow, sandbox, indexNowKey);
    save(&largeIndexNow, QStringLiteral("large-font/indexnow"));
    largeIndexNow.findChild<QTabWidget *>(QStringLiteral("tabsIndexNow"))->setCurrentIndex(1);
    save(&largeIndexNow, QStringLiteral("large-font/indexnow-announce"));
    RunOptionsWindow largeRunOptions{userLocations()};
    save(&largeRunOptions, QStringLiteral("large-font/run-options"));
    UpdateServicesWindow largeUpdateServices{userLocations()};
    showUpdateServices(largeUpdateServices, sandbox);
    save(&largeUpdateServices, QStringLiteral("large-font/update-services"));
    saveHistoryWindow(shell, QStringLiteral("large-font/"));
    saveEngineDatabaseWindows(shell, QStringLiteral("large-font/"));
    return 0;
}
