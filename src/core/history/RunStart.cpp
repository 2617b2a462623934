#include "core/history/RunStart.h"

#include <QCryptographicHash>

QString RunStart::databaseDigest(QByteArrayView databaseText)
{
    return QString::fromLatin1(QCryptographicHash::hash(databaseText, QCryptographicHash::Sha256).toHex());
}
