#include "core/net/WebAddress.h"

namespace WebAddress {

bool isWebAddress(const QString &entry)
{
    return entry.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || entry.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isWebAddress(QByteArrayView entry)
{
    const auto startsWith = [entry](QByteArrayView scheme) {
        // The length check comes first because a view need not end in a null.
        return entry.size() >= scheme.size() && qstrnicmp(entry.data(), scheme.data(), scheme.size()) == 0;
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace WebAddress
