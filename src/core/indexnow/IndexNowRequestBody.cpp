#include "core/indexnow/IndexNowRequestBody.h"

#include "core/indexnow/IndexNowBatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace IndexNowRequestBody {

const char *const ContentTypeHeader = "Content-Type: application/json; charset=utf-8\r\n";

QByteArray json(const IndexNowBatch &batch, const QString &key)
{
    // QJsonObject writes its members sorted by name, and host < key < keyLocation < urlList
    // is exactly the order the protocol shows; the service would accept any order, as JSON
    // object members have none, but the documented order keeps the body easy to compare.
    QJsonObject body;
    body.insert(QStringLiteral("host"), batch.host);
    body.insert(QStringLiteral("key"), key);
    body.insert(QStringLiteral("keyLocation"), batch.keyLocation);
    body.insert(QStringLiteral("urlList"), QJsonArray::fromStringList(batch.urls()));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace IndexNowRequestBody
