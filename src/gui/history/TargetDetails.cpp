/*
 * Builds the plain text for one target, line by line, and makes an HTML answer readable. A line
 * whose value is missing is left out, so just the target and outcome lines are certain to appear.
 */
#include "gui/history/TargetDetails.h"

#include "core/history/TargetRecord.h"
#include "core/net/HttpStatusText.h"
#include "gui/history/RunsModel.h"
#include "gui/history/TimingPhases.h"

#include <QStringList>
#include <QTextDocument>

namespace TargetDetails {

QString text(const TargetRecord &target)
{
    QStringList lines;
    // The address goes in last: a %20 in it would be taken for a placeholder by a later arg().
    lines.append(QStringLiteral("Target %1: %2").arg(target.position).arg(target.address));
    QString outcome = TargetVerdicts::text(target.verdict());
    if (target.httpStatus)
        outcome += QStringLiteral(", ") + HttpStatusText::of(*target.httpStatus);
    if (target.acceptedEarlierAt.isValid())
        outcome += QStringLiteral(", it accepted the site on ") + RunsModel::localTime(target.acceptedEarlierAt);
    lines.append(QStringLiteral("Outcome: ") + outcome);
    if (!target.error.isEmpty())
        lines.append(QStringLiteral("Error: ") + target.error);
    if (target.startedAt.isValid())
        lines.append(QStringLiteral("Started: ") + RunsModel::localTime(target.startedAt));
    if (target.totalMs)
        lines.append(QStringLiteral("Time: %1 in all (%2)")
                         .arg(TimingPhases::milliseconds(*target.totalMs), TimingPhases::describe(target)));
    if (target.bytesReceived)
        lines.append(QStringLiteral("Received: %1 bytes").arg(*target.bytesReceived));
    return lines.join(QLatin1Char('\n'));
}

QString readableAnswer(const QString &excerpt)
{
    // This is a quick guess from the look of the text, so plain text that opens with something
    // like a tag also goes through the HTML reader.
    if (!Qt::mightBeRichText(excerpt))
        return excerpt;
    QTextDocument document;
    document.setHtml(excerpt);
    return document.toPlainText().trimmed();
}

} // namespace TargetDetails
