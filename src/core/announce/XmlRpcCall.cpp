/*
 * Writes the call into a byte array element by element, one param for each string in the list's
 * order. Each parameter loses its control characters first; the method name is written as given.
 */
#include "core/announce/XmlRpcCall.h"

#include <QXmlStreamWriter>

namespace {

// XML 1.0 has no way to carry control characters, escaped or not; a site name is one line.
QString withoutControlCharacters(QString text)
{
    // Tab and line breaks go too, without a space in their place: "a", tab, "b" becomes "ab".
    text.removeIf([](QChar c) { return c.unicode() < 0x20 || c == QChar(0x7f); });
    return text;
}

} // namespace

namespace XmlRpcCall {

QByteArray write(const QString &method, const QStringList &parameters)
{
    QByteArray call;
    QXmlStreamWriter writer(&call);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("methodCall"));
    writer.writeTextElement(QStringLiteral("methodName"), method);
    writer.writeStartElement(QStringLiteral("params"));
    // An empty list leaves an empty params element.
    for (const QString &parameter : parameters) {
        writer.writeStartElement(QStringLiteral("param"));
        writer.writeStartElement(QStringLiteral("value"));
        writer.writeTextElement(QStringLiteral("string"), withoutControlCharacters(parameter));
        // Closes value, then param.
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return call;
}

} // namespace XmlRpcCall
