/*
 * Sets up a dialog with just an object name and title.
 */
#include "settings/Settings.h"

Settings::Settings(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Settings"));
}
