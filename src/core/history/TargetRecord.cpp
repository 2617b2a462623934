/*
 * Cuts before decoding, so the limit counts bytes, not characters.
 */
#include "core/history/TargetRecord.h"

#include <algorithm>

QString TargetRecord::excerptOf(QByteArrayView answer)
{
    // first() must not be asked for more bytes than the view holds.
    return QString::fromUtf8(answer.first(std::min(answer.size(), ExcerptBytes)));
}
