#pragma once

#include <QString>
#include <QUrl>

// The site owner's IndexNow key: the token that proves, through a text file on the site,
// that submissions for that site come from its owner.
namespace IndexNowKey {

// A new key of 32 lowercase hexadecimal characters from the operating system's secure
// random source, so that nobody can guess it before the key file is published.
QString generate();

// 8 to 128 characters, each a letter, a digit or "-".
bool isValid(const QString &key);

// Where the key file lives when no other place is given: the site's scheme, host and port
// followed by "/KEY.txt". The empty address when the site address has no host.
QString defaultLocation(const QUrl &site, const QString &key);

} // namespace IndexNowKey
