#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A submission file (*.vlf): the sixteen fields of the site record, one per line, each
// line the field's text exactly as typed followed by CR LF. Nothing is quoted, escaped or
// trimmed, so a value holds anything but a line break.

// The control names of the sixteen fields in the order of their lines. The order is
// fixed by the files already out there: keywords come last, the zip code sits between
// country and state.
const QStringList &SubmissionFieldNames();

// Writes the sixteen texts, given in the order above, replacing any file of that name.
// Returns the message for the user, naming the file and the reason, when it fails.
[[nodiscard]] std::optional<QString> SaveSubmissionFile(const QString &path,
                                                        const QStringList &fields);

struct SubmissionFileLines {
    QStringList lines;
    // The message for the user when the file could not be opened or read.
    std::optional<QString> error;
};

// Reads the file's lines in order: a line ends at CR or CR LF (LF alone is an ordinary
// character), the last line needs no line end. Only the first sixteen lines count; the
// rest of the file is not read.
SubmissionFileLines LoadSubmissionFile(const QString &path);

// Which fields the lines of a file set, in order. A short file sets the fields of its
// lines and empties the one after them; the fields further on keep their texts.
QList<std::pair<QString, QString>> SubmissionFieldTexts(const QStringList &lines);
