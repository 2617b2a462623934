#pragma once

#include <QByteArray>
#include <QString>

// Standard output carries results only, standard error everything said to a person. Both are
// written unbuffered as UTF-8, so the order of lines on a shared terminal is the order of the
// calls and nothing is lost when the process exits with a status.
namespace Console {

void out(const QString &text);
void err(const QString &text);

} // namespace Console
