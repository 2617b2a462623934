/*
 * Passes the bytes on to Sha256Hex unchanged, so line ends and encoding count towards the digest.
 */
#include "core/history/RunStart.h"

#include "core/text/Sha256.h"

QString RunStart::databaseDigest(QByteArrayView databaseText)
{
    return Sha256Hex(databaseText);
}
