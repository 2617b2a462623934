/*
 * Makes, checks and places the key: a new one is drawn as text, a given one is tested character by
 * character, and its file address is built from the parts of a site address.
 */
#include "core/indexnow/IndexNowKey.h"

#include <QRandomGenerator>

#include <algorithm>

namespace IndexNowKey {

QString generate()
{
    QString key;
    key.reserve(32);
    const char *const digits = "0123456789abcdef";
    // Each 32-bit draw gives eight hexadecimal digits; QRandomGenerator::system() reads the
    // OS generator, never a seeded one.
    for (int draw = 0; draw < 4; ++draw) {
        const quint32 bits = QRandomGenerator::system()->generate();
        // The highest four bits come first: 0xa0000001 gives "a0000001", leading zeros included.
        for (int shift = 28; shift >= 0; shift -= 4)
            key.append(QLatin1Char(digits[(bits >> shift) & 0xf]));
    }
    return key;
}

bool isValid(const QString &key)
{
    // Plain ranges keep out letters and digits beyond ASCII, which QChar's own tests would accept.
    return key.size() >= 8 && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
           });
}

QString defaultLocation(const QUrl &site, const QString &key)
{
    if (site.host().isEmpty())
        return {};
    QUrl location;
    location.setScheme(site.scheme());
    location.setHost(site.host());
    // A site without an explicit port gives -1, which leaves the port out here too.
    location.setPort(site.port());
    location.setPath(QLatin1Char('/') + key + QStringLiteral(".txt"));
    return location.toString(QUrl::FullyEncoded);
}

} // namespace IndexNowKey
