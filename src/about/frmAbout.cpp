/*
 * Sets the dialog's object name and title; adds no widgets.
 */
#include "about/frmAbout.h"

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Velocast"));
}
