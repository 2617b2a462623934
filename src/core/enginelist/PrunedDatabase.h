#pragma once

#include "core/enginelist/EngineList.h"

#include <QByteArray>
#include <QSet>
#include <QString>

// The text of a database without some of its entries: the others in their order, one per
// line with CR LF, in UTF-8. Each entry reads back through EngineList as exactly the text it
// was, whatever the file it came from looked like: UTF-8 because a Windows-1252 file cut
// short may happen to be valid UTF-8 and would then read differently, and quotes around an
// entry that holds a comma or begins or ends with a blank.
namespace PrunedDatabase {

QByteArray textWithout(const EngineList &list, const QSet<QString> &removed);

} // namespace PrunedDatabase
