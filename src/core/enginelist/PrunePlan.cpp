/*
 * Words a page's last failure, preferring a transfer error over any HTTP status.
 */
#include "core/enginelist/PrunePlan.h"

QString PruneProposal::lastError() const
{
    if (!lastErrorText.isEmpty())
        return lastErrorText;
    if (lastHttpStatus)
        return QStringLiteral("HTTP %1").arg(*lastHttpStatus);
    return QStringLiteral("no answer");
}
