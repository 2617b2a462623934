#pragma once

#include "cli/Listing.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>
#include <utility>
#include <variant>

// The one switch of every command that prints records, "--format table|csv|json", and the
// older switches that name one of the forms (--json, --csv), kept so that scripts go on working.
namespace OutputFormat {

// "--format FORMAT"; what the command does without it is said in what.
QCommandLineOption option(const QString &withoutIt);
// "--json": the same as "--format json".
QCommandLineOption synonym(const QString &name);

using Synonym = std::pair<const QCommandLineOption *, Listing::Format>;
// The form asked for, nothing when none was, or the exit status of a usage error (already
// said) when the value is not one of the three or two switches disagree.
std::variant<std::optional<Listing::Format>, int> chosen(const QCommandLineParser &parser,
                                                         const QCommandLineOption &format,
                                                         const QList<Synonym> &synonyms);

} // namespace OutputFormat
