#include "cli/IndexNowSubmitCommand.h"

#include "cli/AddressFile.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IndexNowOptions.h"
#include "cli/JsonLine.h"
#include "cli/SignalPipe.h"
#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/IndexNowSubmission.h"
#include "core/indexnow/SitemapCollector.h"
#include "core/net/Inet.h"

#include <QEventLoop>

#include <chrono>
#include <utility>

namespace {

const QCommandLineOption FromFileOption(QStringLiteral("from-file"),
                                        QStringLiteral("Announce the addresses in FILE, one a line."),
                                        QStringLiteral("FILE"));
const QCommandLineOption SitemapOption(QStringLiteral("sitemap"),
                                       QStringLiteral("Announce the addresses the sitemap at URL lists."),
                                       QStringLiteral("URL"));
const QCommandLineOption SitemapTimeoutOption(QStringLiteral("sitemap-timeout"),
                                              QStringLiteral("Give up reading the sitemaps after SECONDS in all (%1).")
                                                  .arg(SitemapCollector::DefaultTimeLimit.count()),
                                              QStringLiteral("SECONDS"));

const QCommandLineOption EndpointOption(QStringLiteral("endpoint"),
                                        QStringLiteral("Use this IndexNow service instead of the stored one."),
                                        QStringLiteral("URL"));
const QCommandLineOption JsonOption(QStringLiteral("json"),
                                    QStringLiteral("One JSON object per request on standard output, then one for "
                                                   "the submission."));

// The longest --sitemap-timeout: a week, which the event loop's timers can still count.
constexpr qint64 MaximumSitemapSeconds = 7 * 24 * 3600;

std::optional<std::chrono::seconds> sitemapTimeLimit(const QCommandLineParser &parser)
{
    if (!parser.isSet(SitemapTimeoutOption))
        return SitemapCollector::DefaultTimeLimit;
    bool ok = false;
    const qint64 seconds = parser.value(SitemapTimeoutOption).toLongLong(&ok);
    if (!ok || seconds < 1 || seconds > MaximumSitemapSeconds)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

QString batchLine(const IndexNowBatchOutcome &outcome)
{
    const QString answer = outcome.status != 0 ? QString::number(outcome.status) + QLatin1Char(' ') + outcome.text
                                               : outcome.text;
    return QStringLiteral("%1/%2 %4 (%3 %5): %6\n")
        .arg(outcome.index + 1)
        .arg(outcome.batchCount)
        .arg(outcome.urlCount)
        .arg(outcome.host, outcome.urlCount == 1 ? QStringLiteral("address") : QStringLiteral("addresses"), answer);
}

QString batchJson(const IndexNowBatchOutcome &outcome)
{
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    };
    return JsonLine()
        .add(QStringLiteral("batch"), qint64(outcome.index + 1))
        .add(QStringLiteral("batches"), qint64(outcome.batchCount))
        .add(QStringLiteral("host"), outcome.host)
        .add(QStringLiteral("addresses"), qint64(outcome.urlCount))
        .add(QStringLiteral("http_status"),
             outcome.status != 0 ? QJsonValue(outcome.status) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("retry_after"), textOrNull(outcome.retryAfter))
        .add(QStringLiteral("error"), textOrNull(outcome.transferError))
        .add(QStringLiteral("text"), outcome.text)
        .text();
}

} // namespace

IndexNowSubmitCommand::IndexNowSubmitCommand()
    : Command(QStringLiteral("indexnow submit"), QStringLiteral("Announce addresses to the IndexNow service."))
{
}

QStringList IndexNowSubmitCommand::details() const
{
    return {QStringLiteral("Announces the addresses given, read from --from-file or listed by --sitemap: one request "
                           "per host and per 10,000 addresses.")};
}

QStringList IndexNowSubmitCommand::examples() const
{
    return {QStringLiteral("velocast-cli indexnow submit https://www.example.com/new-page"),
            QStringLiteral("velocast-cli indexnow submit --sitemap https://www.example.com/sitemap.xml")};
}

QList<QCommandLineOption> IndexNowSubmitCommand::options() const
{
    return {FromFileOption, SitemapOption, SitemapTimeoutOption, IndexNowOptions::Key, IndexNowOptions::KeyLocation,
            EndpointOption, JsonOption};
}

int IndexNowSubmitCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    const QStringList given = parser.positionalArguments();
    const int sources = int(!given.isEmpty()) + int(parser.isSet(FromFileOption)) + int(parser.isSet(SitemapOption));
    if (sources == 0)
        return usageError(QStringLiteral("indexnow submit needs addresses, --from-file FILE or --sitemap URL"));
    if (sources > 1)
        return usageError(QStringLiteral("give addresses, --from-file FILE or --sitemap URL, only one of them"));
    const bool json = parser.isSet(JsonOption);
    const std::optional<std::chrono::seconds> sitemapLimit = sitemapTimeLimit(parser);
    if (!sitemapLimit)
        return usageError(QStringLiteral("not a number of seconds from 1 to %1: %2")
                              .arg(MaximumSitemapSeconds)
                              .arg(parser.value(SitemapTimeoutOption)));

    // Everything that can be refused is refused before the first byte goes out, the sitemap's
    // request included.
    IndexNowSettings settings = IndexNowOptions::settings(parser, locations);
    if (parser.isSet(EndpointOption))
        settings.endpoint = parser.value(EndpointOption);
    if (settings.key.isEmpty()) {
        Console::error(IndexNowOptions::noKeyText());
        return ExitStatus::Usage;
    }
    if (const auto problem = IndexNowSubmission::settingsProblem(
            {settings.endpoint, settings.key, settings.keyLocation, {}})) {
        Console::error(Console::lowerFirst(*problem));
        return ExitStatus::Usage;
    }
    IndexNowBatches batches(settings.key, settings.keyLocation);
    const auto refuse = [](const QString &problem) {
        Console::error(Console::lowerFirst(problem));
        return ExitStatus::Usage;
    };
    for (const QString &address : given) {
        if (const auto problem = batches.add(address))
            return refuse(*problem);
    }
    if (parser.isSet(FromFileOption)) {
        if (const auto failure = AddressFile::read(parser.value(FromFileOption), batches))
            return refuse(*failure);
    }
    const IndexNowAddress sitemap = IndexNowAddress::check(parser.value(SitemapOption));
    if (parser.isSet(SitemapOption) && !sitemap.isUsable()) {
        Console::error(QStringLiteral("sitemap: ") + sitemap.problem);
        return ExitStatus::Usage;
    }

    Inet sitemapTransfer;
    SitemapCollector collector(sitemapTransfer, TransferSettings::read(locations));
    bool collecting = false;
    IndexNowSubmission submission(TransferSettings::read(locations));

    // As for submit: the first signal lets the request out get its answer and sends nothing
    // after it; a second one gives that request up at once. While the sitemap is read, the
    // first one gives up reading.
    SignalPipe signalPipe({SIGINT, SIGTERM});
    int signalsReceived = 0;
    QObject::connect(&signalPipe, &SignalPipe::received, [&](int) {
        ++signalsReceived;
        if (collecting)
            collector.stop();
        else if (signalsReceived > 1)
            submission.stop();
    });

    if (parser.isSet(SitemapOption)) {
        collecting = true;
        SitemapCollector::Result collected = collector.collect(sitemap.text(), *sitemapLimit);
        collecting = false;
        if (collected.stopped) {
            Console::err(QStringLiteral("Stopped while reading the sitemap; nothing was announced.\n"));
            return ExitStatus::Interrupted;
        }
        for (const QString &warning : collected.warnings)
            Console::error(Console::lowerFirst(warning));
        if (!collected.error.isEmpty()) {
            Console::error(Console::lowerFirst(collected.error));
            return ExitStatus::Failure;
        }
        for (const QString &address : std::exchange(collected.addresses, {})) {
            if (const auto problem = batches.add(address))
                return refuse(*problem);
        }
    }

    QEventLoop loop;
    std::optional<IndexNowResult> result;
    QObject::connect(&submission, &IndexNowSubmission::batchFinished, [&](const IndexNowBatchOutcome &outcome) {
        if (json)
            Console::data(batchJson(outcome));
        else
            Console::out(batchLine(outcome));
        if (signalsReceived > 0)
            submission.stop();
    });
    QObject::connect(&submission, &IndexNowSubmission::finished, [&](const IndexNowResult &ended) {
        result = ended;
        loop.quit();
    });
    const qsizetype addressCount = batches.addressCount();
    if (const auto problem = submission.start(settings.endpoint, std::move(batches)))
        return refuse(*problem);
    if (!result)
        loop.exec();

    const bool interrupted = signalsReceived > 0;
    const qsizetype notAccepted = result->batchCount - result->accepted - result->notSent;
    if (json) {
        Console::data(
            JsonLine()
                .add(QStringLiteral("outcome"), interrupted ? QStringLiteral("stopped") : QStringLiteral("completed"))
                .add(QStringLiteral("addresses"), qint64(addressCount))
                .add(QStringLiteral("batches"), qint64(result->batchCount))
                .add(QStringLiteral("accepted"), qint64(result->accepted))
                .add(QStringLiteral("not_accepted"), qint64(notAccepted))
                .add(QStringLiteral("not_sent"), qint64(result->notSent))
                .text());
    }
    const auto counted = [](qsizetype count, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    Console::err(QStringLiteral("%1 in %2: %3 accepted, %4 not accepted, %5 not sent\n")
                     .arg(counted(addressCount, "address", "addresses"))
                     .arg(counted(result->batchCount, "request", "requests"))
                     .arg(result->accepted)
                     .arg(notAccepted)
                     .arg(result->notSent));
    if (interrupted)
        return ExitStatus::Interrupted;
    return result->succeeded() ? ExitStatus::Success : ExitStatus::Failure;
}
