/*
 * Recognises gzip data and inflates it through a 64 KiB buffer, checking the running total before
 * each piece is kept; an error empties the data, so a partial body is never returned.
 */
#include "core/net/GzipBody.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace GzipBody {

bool isCompressed(const QByteArray &data)
{
    // The size test guards both reads, and the casts matter where char is signed and 0x8b would
    // compare as negative.
    return data.size() >= 2 && quint8(data[0]) == 0x1f && quint8(data[1]) == 0x8b;
}

Result decompress(const QByteArray &compressed, qsizetype limit)
{
    z_stream stream{};
    // 16 + the largest window: a gzip wrapper is expected, never a bare zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {{}, QStringLiteral("the decompressor could not start")};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(std::min<qsizetype>(compressed.size(), UINT_MAX));

    Result result;
    char buffer[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - stream.avail_out);
        // Leaves by break, not return, so that inflateEnd still frees the stream.
        if (result.data.size() + produced > limit) {
            result.error = QStringLiteral("it decompresses to more than %1 bytes").arg(limit);
            break;
        }
        result.data.append(buffer, produced);
        // Input is never refilled, so a truncated stream ends here once inflate can make no more
        // progress.
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            result.error = QStringLiteral("the compressed data ends too early");
        else if (status != Z_OK && status != Z_STREAM_END)
            result.error = QStringLiteral("the compressed data is damaged");
    }
    inflateEnd(&stream);
    if (!result.error.isEmpty())
        result.data.clear();
    return result;
}

} // namespace GzipBody
