#include "core/history/JsonArrayText.h"

#include <utility>

void JsonArrayText::addText(const QString &text)
{
    startItem();
    addString(text);
}

void JsonArrayText::addPair(const QString &first, const QString &second)
{
    startItem();
    m_text += '[';
    addString(first);
    m_text += ',';
    if (second.isEmpty())
        m_text += "null";
    else
        addString(second);
    m_text += ']';
}

QByteArray JsonArrayText::take()
{
    QByteArray text = m_size == 0 ? QByteArray("[") : std::exchange(m_text, {});
    m_size = 0;
    return text + ']';
}

void JsonArrayText::startItem()
{
    m_text += m_size++ == 0 ? '[' : ',';
}

// Quotes and backslashes escaped, and control characters written as \u00XX: whatever an address
// file held stays data.
void JsonArrayText::addString(const QString &text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    m_text += '"';
    for (const char byte : text.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '"' || byte == '\\') {
            m_text += '\\';
            m_text += byte;
        } else if (code < 0x20) {
            m_text += "\\u00";
            m_text += Hex[code >> 4];
            m_text += Hex[code & 0xf];
        } else {
            m_text += byte;
        }
    }
    m_text += '"';
}
