/*
 * Builds the format switches and settles which form a parsed command line asks for. chosen() reads
 * --format first, then the synonyms in list order, and lets them repeat one another but not
 * differ. An empty optional means that no switch was given, so the default is the caller's to
 * pick; an int is an exit status to return at once.
 */
#include "cli/OutputFormat.h"

#include "cli/Command.h"

namespace OutputFormat {

QCommandLineOption option(const QString &withoutIt)
{
    return QCommandLineOption(QStringLiteral("format"), QStringLiteral("table, csv or json; ") + withoutIt,
                              QStringLiteral("FORMAT"));
}

QCommandLineOption synonym(const QString &name)
{
    return QCommandLineOption(name, QStringLiteral("The same as --format %1.").arg(name));
}

std::variant<std::optional<Listing::Format>, int> chosen(const QCommandLineParser &parser,
                                                         const QCommandLineOption &format,
                                                         const QList<Synonym> &synonyms)
{
    std::optional<Listing::Format> result;
    QString source;
    if (parser.isSet(format)) {
        result = Listing::formatFromText(parser.value(format));
        if (!result)
            return Command::usageError(
                QStringLiteral("unknown format: %1 (table, csv or json)").arg(parser.value(format)));
        source = QStringLiteral("--format ") + parser.value(format);
    }
    for (const auto &[option, form] : synonyms) {
        if (!parser.isSet(*option))
            continue;
        const QString name = QStringLiteral("--") + option->names().constLast();
        // "--format json --json" passes, while "--format json --csv" is refused; source holds the
        // last accepted switch, for the message.
        if (result && *result != form)
            return Command::usageError(QStringLiteral("%1 and %2 cannot be used together").arg(source, name));
        result = form;
        source = name;
    }
    return result;
}

} // namespace OutputFormat
