#include "core/text/CodePage.h"

#include <QStringDecoder>

#include <array>
#include <optional>

namespace CodePage {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F. The five bytes that Windows-1252
// leaves undefined map to the C1 control of the same value, as Windows itself does, so
// every byte decodes and decoding followed by encoding gives the same bytes.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t fromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return HighControlRange[byte - 0x80];
    return byte;
}

std::optional<char> toCp1252(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (std::size_t i = 0; i < HighControlRange.size(); ++i) {
        if (HighControlRange[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encodeCp1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<char> byte = toCp1252(text[i].unicode());
        if (!byte)
            return std::nullopt;
        bytes[i] = *byte;
    }
    return bytes;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    if (std::optional<QString> text = decodeUtf8(bytes))
        return *text;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(fromCp1252(static_cast<unsigned char>(byte)));
    return text;
}

QByteArray encode(QStringView text)
{
    // Windows-1252 bytes that happen to form valid UTF-8 ("Ã©") would be read back as UTF-8
    // and change; such text is written as UTF-8 instead.
    if (std::optional<QByteArray> bytes = encodeCp1252(text)) {
        if (isAscii(*bytes) || !decodeUtf8(*bytes))
            return *bytes;
    }
    return text.toUtf8();
}

} // namespace CodePage
