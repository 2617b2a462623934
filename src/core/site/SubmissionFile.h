#pragma once

#include "core/base/Failure.h"

#include "core/site/SiteDetails.h"

#include <QString>
#include <QStringList>

#include <optional>

// A submission file (*.vlf): the sixteen fields of the site record, one per line, each
// line the field's text exactly as typed followed by CR LF. Nothing is quoted, escaped or
// trimmed, so a value holds anything but a line break.

// Writes the sixteen fields in file order (SiteDetails::fileOrder), replacing any file of
// that name. Returns the message for the user, naming the file and the reason, when it fails.
[[nodiscard]] Failure SaveSubmissionFile(const QString &path, const SiteDetails &details);

struct SubmissionFileLines {
    QStringList lines;
    // The message for the user when the file could not be opened or read.
    Failure error;
};

// Reads the file's lines in order: a line ends at CR or CR LF (LF alone is an ordinary
// character), the last line needs no line end. Only the first sixteen lines count; the
// rest of the file is not read. SiteDetails::setFromFileLines puts them into the fields.
SubmissionFileLines LoadSubmissionFile(const QString &path);
