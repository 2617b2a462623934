#include "gui/shell/Shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velocast3"));
    QApplication::setDesktopFileName(QStringLiteral(VELOCAST_APP_ID));

    Shell shell;
    shell.Main();
    return QApplication::exec();
}
