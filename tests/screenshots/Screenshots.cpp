// Renders every window of the program on the offscreen platform into PNG files, so the
// pictures in the README always show the current windows. Usage: velocast-screenshots DIR
#include "about/frmAbout.h"
#include "settings/Settings.h"
#include "shell/FrmMain.h"
#include "shell/MessageBox.h"
#include "shell/Shell.h"
#include "shell/Update.h"
#include "tools/MetaMaker.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

void save(QWidget *window, const QString &folder, const QString &name)
{
    window->show();
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!window->grab().save(path))
        qFatal("could not write %s", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    MessageBox::setInterceptor([](const QString &, QMessageBox::Icon) {});

    Shell shell;
    shell.Main();
    save(shell.updateDialog(), folder, QStringLiteral("update"));

    FrmMain *main = shell.showMain();
    auto *tabs = main->findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    const QString tabNames[] = {QStringLiteral("main-welcome"), QStringLiteral("main-general-info"),
                                QStringLiteral("main-website-info"), QStringLiteral("main-submit")};
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        save(main, folder, tabNames[tab]);
    }
    save(shell.showSettings(), folder, QStringLiteral("settings"));
    save(shell.showMetaMaker(), folder, QStringLiteral("meta-tag-builder"));
    save(shell.showAbout(), folder, QStringLiteral("about"));
    return 0;
}
