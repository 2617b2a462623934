#pragma once

#include <QByteArrayView>
#include <QString>

// The SHA-256 of some bytes in lower-case hexadecimal: how the run history and the database
// versions name a database's exact text. OpenSSL's digest uses the processor's SHA
// instructions (about 1.5 GB/s here, against 40 MB/s for Qt's own), so a million-line list
// costs a run some 30 ms.
QString Sha256Hex(QByteArrayView bytes);
