#pragma once

#include <QString>

// Every field of the site record is one line: a submission file keeps one field per line and
// the requests carry each value on its own, so a line break inside a value would shift every
// field after it. A pasted or dropped break (CR LF, CR or LF) becomes one space, so the words
// on either side stay apart and nothing after the break is lost.
QString singleLineText(const QString &text);
