#include "gui/shell/Shell.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velocast3"));
    QApplication::setDesktopFileName(QStringLiteral(VELOCAST_APP_ID));

    // The user's own files, in the folders the XDG variables name (their defaults under HOME).
    Shell shell(DataLocations::forUser(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                       QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    shell.Main();
    return QApplication::exec();
}
