/*
 * Words a warning for each host answer that has a refusal time; the overload taking a path opens
 * the history, queries the answers over its connection and passes them to the overload taking a
 * list, so both give identical sentences.
 */
#include "core/indexnow/KeyHealth.h"

#include "core/history/HistoryDatabase.h"

namespace KeyHealth {

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

QStringList warnings(const QList<AnnouncementQueries::HostAnswer> &answers)
{
    QStringList said;
    for (const AnnouncementQueries::HostAnswer &answer : answers) {
        if (answer.keyRefusedSince)
            said.append(QStringLiteral("the key stopped working on %1 since %2 (%3)")
                            .arg(answer.host, timeText(*answer.keyRefusedSince), answer.endpoint));
    }
    return said;
}

Result<QStringList> warnings(const QString &historyPath)
{
    const auto opened = HistoryDatabase::open(historyPath);
    if (!opened)
        return Result<QStringList>::failure(opened.error());
    // The opened history stays in scope until the return, so its connection outlasts the query.
    const auto answers = AnnouncementQueries::hostAnswers(opened.value()->connection());
    if (!answers)
        return Result<QStringList>::failure(answers.error());
    return warnings(answers.value());
}

} // namespace KeyHealth
