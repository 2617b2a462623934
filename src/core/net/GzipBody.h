#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Bodies that may come gzip-compressed, such as "sitemap.xml.gz", which servers often hand
// out as they are, without a Content-Encoding header.
namespace GzipBody {

// True when the data starts with gzip's two magic bytes.
bool isCompressed(const QByteArray &data);

struct Result {
    QByteArray data;
    // Empty when data holds the whole decompressed body.
    QString error;
};

// Decompresses one gzip stream; more than limit bytes of output is an error, so that a small
// hostile file cannot fill the memory.
Result decompress(const QByteArray &compressed, qsizetype limit);

} // namespace GzipBody
