/*
 * Does the work of ChannelRun that does not depend on the channel's type; the template run in the
 * header calls it. watchSignals is connected before the start, show takes each answer to the
 * ledger and the listing, and the end is either refusal, when the start failed, or finish, which
 * closes both and gives the exit status.
 */
#include "cli/ChannelRun.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SignalPipe.h"

#include <QJsonValue>

namespace {

// show builds its rows in this same order, with the method third when withMethod is set; the two
// must change together.
QList<Listing::Column> columns(bool withMethod)
{
    QList<Listing::Column> list{{QStringLiteral("endpoint"), QStringLiteral("SERVICE")},
                                {QStringLiteral("attempt"), QStringLiteral("TRY"), true}};
    // In JSON only: the table stays within 80 columns, and TRY tells the plain call apart.
    if (withMethod)
        list.append({QStringLiteral("method"), {}});
    list.append({{QStringLiteral("verdict"), QStringLiteral("VERDICT")},
                 {QStringLiteral("http_status"), QStringLiteral("HTTP"), true},
                 {QStringLiteral("message"), QStringLiteral("MESSAGE")}});
    return list;
}

// Adds a plain s: 1 gives "1 hub", 0 gives "0 hubs".
QString counted(qsizetype count, const char *what)
{
    return QStringLiteral("%1 %2%3")
        .arg(count)
        .arg(QLatin1String(what))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

ChannelRun::ChannelRun(ChannelRecorder *recorder, SignalPipe &signalPipe, Listing::Format format, bool withMethod)
    : m_recorder(recorder)
    , m_signals(signalPipe)
    , m_listing(format, columns(withMethod))
    , m_withMethod(withMethod)
{
    // As wide as the terminal, or 80 columns into a pipe: a long message or address is cut in
    // the middle.
    m_listing.fitTo(80, {QStringLiteral("message"), QStringLiteral("endpoint")});
}

// No receiver object limits this connection, so the caller must disconnect it before anything
// onSignal refers to goes out of scope.
QMetaObject::Connection ChannelRun::watchSignals(const std::function<void()> &onSignal)
{
    return QObject::connect(&m_signals, &SignalPipe::received, [onSignal](int) { onSignal(); });
}

void ChannelRun::show(const ServiceAnswer &answer)
{
    if (m_recorder)
        m_recorder->record(answer);
    QList<QJsonValue> row{answer.endpoint, answer.attempt};
    if (m_withMethod)
        row.append(answer.method);
    // A transfer error takes the place of the service's message; with neither, the cell is null.
    const QString message = answer.transferError.isEmpty() ? answer.message : answer.transferError;
    row.append({answer.verdictText(), answer.httpStatus != 0 ? QJsonValue(answer.httpStatus) : QJsonValue(),
                message.isEmpty() ? QJsonValue() : QJsonValue(message)});
    m_listing.add(row);
}

int ChannelRun::refusal(const QString &reason)
{
    Console::error(Console::lowerFirst(reason));
    return ExitStatus::Usage;
}

int ChannelRun::finish(const ChannelResult &result, bool interrupted, const char *what)
{
    m_listing.finish();
    if (m_recorder) {
        // The outcome is set before finish, whose failure is only reported: it does not change the
        // exit status.
        m_recorder->end(interrupted ? RunOutcome::Stopped : RunOutcome::Completed);
        if (const Failure failure = m_recorder->finish())
            Console::err(QStringLiteral("The announcement could not be recorded in full: %1\n").arg(*failure));
    }
    // The middle figure is what remains: of 5 services with 3 accepted and 1 not sent, 1 was not
    // accepted.
    Console::err(QStringLiteral("%1: %2 accepted, %3 not accepted, %4 not sent\n")
                     .arg(counted(result.services, what))
                     .arg(result.accepted)
                     .arg(result.services - result.accepted - result.notSent)
                     .arg(result.notSent));
    if (interrupted)
        return ExitStatus::Interrupted;
    return result.succeeded() ? ExitStatus::Success : ExitStatus::Failure;
}
