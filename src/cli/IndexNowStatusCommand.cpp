#include "cli/IndexNowStatusCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "core/history/AnnouncementQueries.h"
#include "core/history/HistoryDatabase.h"

namespace {

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

} // namespace

IndexNowStatusCommand::IndexNowStatusCommand()
    : Command(QStringLiteral("indexnow status"), QStringLiteral("Show the last IndexNow answer per host and service."))
{
}

QStringList IndexNowStatusCommand::details() const
{
    return {QStringLiteral("One line per host and service: the last answer and when it came. A key that was "
                           "accepted and is now refused (403 or 422) is said on standard error.")};
}

int IndexNowStatusCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const auto opened = HistoryDatabase::open(locations.historyFile);
    if (!opened) {
        Console::error(Console::lowerFirst(opened.error()));
        return ExitStatus::Failure;
    }
    const auto answers = AnnouncementQueries::hostAnswers(opened.value()->connection());
    if (!answers) {
        Console::error(Console::lowerFirst(answers.error()));
        return ExitStatus::Failure;
    }
    if (answers.value().isEmpty()) {
        Console::err(QStringLiteral("Nothing has been announced to IndexNow yet.\n"));
        return ExitStatus::Success;
    }
    for (const AnnouncementQueries::HostAnswer &answer : answers.value()) {
        const QString status = answer.httpStatus != 0 ? QString::number(answer.httpStatus)
                                                      : QStringLiteral("no answer (%1)").arg(answer.transferError);
        Console::out(
            QStringLiteral("%1  %2  %3  %4\n").arg(answer.host, answer.endpoint, status, timeText(answer.answeredAt)));
        if (answer.keyRefusedSince)
            Console::error(QStringLiteral("the key stopped working on %1 since %2 (%3)")
                               .arg(answer.host, timeText(*answer.keyRefusedSince), answer.endpoint));
    }
    return ExitStatus::Success;
}
