#include "cli/JsonLine.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// QJsonDocument holds only arrays and objects; a one-element array lends its escaping and
// number format to a lone value.
QString serialized(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

JsonLine &JsonLine::add(const QString &key, const QJsonValue &value)
{
    if (!m_members.isEmpty())
        m_members += QLatin1Char(',');
    m_members += serialized(QJsonValue(key)) + QLatin1Char(':') + serialized(value);
    return *this;
}

QString JsonLine::text() const
{
    return QLatin1Char('{') + m_members + QStringLiteral("}\n");
}
