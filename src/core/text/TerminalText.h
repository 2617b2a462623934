#pragma once

#include <QString>

// Text from files, the network or the history on its way to a terminal: every control
// character but the line break and the tab is shown as an escape (ESC as "\x1b", the C1
// controls as "\u009b"), as GNU ls does with file names, so that no stored or downloaded text
// can move the cursor, set the window's title or hide what it says. CSV and JSON never go
// through here: they keep the exact text.
QString TerminalText(const QString &text);
