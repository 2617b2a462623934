#include "core/enginelist/DatabaseContent.h"

#include "core/net/WebAddress.h"

namespace DatabaseContent {

DatabaseCounts countsOf(const EngineList &list)
{
    DatabaseCounts counts;
    counts.pages = list.size();
    // By the bytes: the same answer without decoding millions of entries.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (WebAddress::isWebAddress(list.bytesAt(i)))
            ++counts.webAddresses;
    }
    return counts;
}

} // namespace DatabaseContent
