#include "shell/Shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velocast3"));

    Shell shell;
    shell.Main();
    return QApplication::exec();
}
