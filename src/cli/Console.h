#pragma once

#include "core/base/Failure.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Standard output carries results only, standard error everything said to a person. Both are
// written unbuffered as UTF-8, so the order of lines on a shared terminal is the order of the
// calls and nothing is lost when the process exits with a status.
//
// Text for a person goes out with its control characters escaped (TerminalText), whatever it
// quotes from files, the network or the history; data meant for programs goes out exact.
namespace Console {

// Results for programs, byte for byte: CSV, JSON, a key.
void data(const QString &text);
// What a person reads on standard output: tables, previews, diffs, confirmations.
void out(const QString &text);
// What a person reads on standard error.
void err(const QString &text);
// An error or warning for a person: one line on standard error that starts with the speaker
// ("velocast-cli: " or "velocast-cli CMD: "), then the text (further lines follow as given).
void error(const QString &text);
// Who speaks in error(): "velocast-cli" until a command starts, then "velocast-cli CMD".
void setSpeaker(const QString &speaker);
QString speaker();
// The text with its first letter lower-case, as a message that follows the speaker starts;
// for texts written here only, never for the ones the window shows too.
QString lowerFirst(const QString &text);
// The progress line's own cursor movements, the one text sent to a terminal unescaped.
void errControl(const QString &sequence);

// The width of the terminal standard output goes to; nothing when it goes elsewhere (a pipe,
// a file), where tables keep the width they were given.
std::optional<int> outputColumns();

// Why standard output could not be written (a full disk, a closed pipe), from the first
// failure on; nothing is tried on it after that. Nothing while every write went through.
Failure outputFailure();

} // namespace Console
