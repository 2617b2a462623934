#pragma once

#include <QString>

struct TargetRecord;

// What the History window's detail pane shows of the selected target: everything the table
// shortens or leaves out (the whole address and error, the status with its reason, the times,
// the bytes), and the answer as a person reads it.
namespace TargetDetails {

QString text(const TargetRecord &target);

// The answer's text with the tags removed, entities read and blank runs folded, when it is
// HTML; any other answer as it came.
QString readableAnswer(const QString &excerpt);

} // namespace TargetDetails
