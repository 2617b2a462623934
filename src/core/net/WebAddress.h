#pragma once

#include <QByteArrayView>
#include <QString>

// The only addresses the program ever contacts begin with http:// or https://, in any case;
// every other entry ends in an error line when a run reaches it.
namespace WebAddress {

bool isWebAddress(const QString &entry);
// The same for an entry's bytes as a file holds them: the scheme is ASCII in every encoding.
bool isWebAddress(QByteArrayView entry);

} // namespace WebAddress
