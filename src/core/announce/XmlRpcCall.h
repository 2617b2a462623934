#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// An XML-RPC methodCall whose parameters are all strings, as update services take them: UTF-8,
// every value escaped by Qt's XML writer.
namespace XmlRpcCall {

QByteArray write(const QString &method, const QStringList &parameters);

} // namespace XmlRpcCall
