#pragma once

#include <QString>

// One field of an RFC 4180 line: as it is unless it holds a comma, a quote or a line break,
// else in quotes with its quotes doubled. The run history's CSV export and the command line's
// listings write alike.
QString CsvField(const QString &text);
