/*
 * Builds the array item by item in one byte buffer. startItem puts the bracket or comma before an
 * item, addString appends a quoted value, and take closes the array and empties the buffer for the
 * next one.
 */
#include "core/history/JsonArrayText.h"

#include <algorithm>
#include <utility>

void JsonArrayText::addText(const QString &text)
{
    startItem();
    addString(text.toUtf8());
}

void JsonArrayText::addPair(const QString &first, const QString &second)
{
    addPair(QByteArrayView(first.toUtf8()), QByteArrayView(second.toUtf8()));
}

void JsonArrayText::addPair(QByteArrayView first, QByteArrayView second)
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
    // Without items no opening bracket was written yet, so it is supplied here and the result is
    // []. Otherwise the exchange leaves m_text empty, as the next array's first item expects.
    QByteArray text = m_size == 0 ? QByteArray("[") : std::exchange(m_text, {});
    m_size = 0;
    return text + ']';
}

void JsonArrayText::startItem()
{
    m_text += m_size++ == 0 ? '[' : ',';
}

// Quotes and backslashes escaped, and control characters written as \u00XX: whatever an address
// file held stays data. The bytes between two escapes go in at once.
void JsonArrayText::addString(QByteArrayView utf8)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const auto needsEscape = [](char byte) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character (0x80 and up) are
        // negative; without the cast they would pass for control characters.
        return byte == '"' || byte == '\\' || static_cast<unsigned char>(byte) < 0x20;
    };
    m_text += '"';
    for (auto plain = utf8.begin(); plain != utf8.end();) {
        const auto escaped = std::find_if(plain, utf8.end(), needsEscape);
        m_text.append(QByteArrayView(plain, escaped));
        if (escaped == utf8.end())
            break;
        const auto code = static_cast<unsigned char>(*escaped);
        if (code < 0x20) {
            m_text += "\\u00";
            m_text += Hex[code >> 4];
            m_text += Hex[code & 0xf];
        } else {
            m_text += '\\';
            m_text += *escaped;
        }
        plain = escaped + 1;
    }
    m_text += '"';
}
