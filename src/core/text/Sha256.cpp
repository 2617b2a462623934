/*
 * Hashes in one OpenSSL call and writes the 32 digest bytes as 64 digits; a failed digest gives an
 * empty string.
 */
#include "core/text/Sha256.h"

#include <openssl/evp.h>

QString Sha256Hex(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), std::size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}
