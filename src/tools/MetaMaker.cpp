/*
 * Gives an otherwise empty dialog its object name and title.
 */
#include "tools/MetaMaker.h"

MetaMaker::MetaMaker(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MetaMaker"));
    setWindowTitle(QStringLiteral("Meta Tag Builder"));
}
