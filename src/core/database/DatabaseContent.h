#pragma once

#include "core/submission/EngineList.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// What a list of entries holds, counted as a run would read it.
struct DatabaseCounts {
    qint64 pages = 0;
    // Entries a run can post to: those beginning with http:// or https://.
    qint64 webAddresses = 0;
};

namespace DatabaseContent {

// Whether an entry begins with http:// or https://, in any case; every other entry ends in
// an error line when a run reaches it.
bool isWebAddress(const QString &entry);
// The same for an entry's bytes as the file holds them: the scheme is ASCII in every encoding.
bool isWebAddress(QByteArrayView entry);

DatabaseCounts countsOf(const EngineList &list);

} // namespace DatabaseContent
