#include "core/database/DatabaseContent.h"

namespace DatabaseContent {

bool isWebAddress(const QString &entry)
{
    return entry.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || entry.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isWebAddress(QByteArrayView entry)
{
    const auto startsWith = [entry](QByteArrayView scheme) {
        return entry.size() >= scheme.size() && qstrnicmp(entry.data(), scheme.data(), scheme.size()) == 0;
    };
    return startsWith("http://") || startsWith("https://");
}

DatabaseCounts countsOf(const EngineList &list)
{
    DatabaseCounts counts;
    counts.pages = list.size();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (isWebAddress(list.at(i)))
            ++counts.webAddresses;
    }
    return counts;
}

} // namespace DatabaseContent
