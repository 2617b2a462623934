#pragma once

#include <QByteArray>
#include <QString>

struct IndexNowBatch;

namespace IndexNowRequestBody {

// The header line that goes with every body, ended by CR LF as the transfer component takes it.
extern const char *const ContentTypeHeader;

// The request body for one batch: {"host":…,"key":…,"keyLocation":…,"urlList":[…]}, compact,
// in UTF-8.
QByteArray json(const IndexNowBatch &batch, const QString &key);

} // namespace IndexNowRequestBody
