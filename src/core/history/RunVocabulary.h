#pragma once

#include <QString>

#include <optional>

// The words the runs table stores in its outcome, front_end and kind columns. They are part of
// the file's public shape (people query it with sqlite3), so they never change spelling.
enum class RunOutcome {
    Running,
    Completed,
    Stopped,
    Interrupted
};
enum class FrontEnd {
    Window,
    CommandLine
};
// What a run posts to: every page of lot.vl, the pages an earlier run did not get accepted,
// or the pages an earlier run had not reached yet.
enum class RunKind {
    All,
    NotAccepted,
    Resume
};

namespace RunVocabulary {

QString text(RunOutcome outcome);
QString text(FrontEnd frontEnd);
QString text(RunKind kind);

std::optional<RunOutcome> outcomeFromText(const QString &text);
std::optional<FrontEnd> frontEndFromText(const QString &text);
std::optional<RunKind> kindFromText(const QString &text);

} // namespace RunVocabulary
