/*
 * Loads the icon from the resources once and returns copies.
 */
#include "gui/widgets/ProgramIcon.h"

QIcon programIcon()
{
    static const QIcon icon(QStringLiteral(":/icons/velocast.svg"));
    return icon;
}
