/*
 * Compares two lists as sets, either listing the entries that differ or only counting them.
 * Listing looks each entry up in a set of the other list's texts; counting walks two sorted arrays
 * of hashes. In both, repeats within a list count once.
 */
#include "core/database/DatabaseDiff.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

QSet<QString> entriesOf(const EngineList &list)
{
    QSet<QString> entries;
    entries.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        entries.insert(list.at(i));
    return entries;
}

// The entries of list that other lacks, each once, in list's order.
QStringList missingFrom(const EngineList &list, const QSet<QString> &other)
{
    QStringList missing;
    QSet<QString> listed;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString entry = list.at(i);
        // The second check drops repeats: a, b, a against an empty set gives a, b.
        if (!other.contains(entry) && !listed.contains(entry)) {
            listed.insert(entry);
            missing.append(std::move(entry));
        }
    }
    return missing;
}

// The distinct hashes of a list's entries, in order.
std::vector<size_t> hashesOf(const EngineList &list)
{
    std::vector<size_t> hashes;
    hashes.reserve(std::size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        hashes.push_back(qHash(list.at(i)));
    std::sort(hashes.begin(), hashes.end());
    // unique removes only neighbouring equals, so the sort has to come first.
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// How many of the sorted values of from are missing from the sorted values of other.
qint64 missingCount(const std::vector<size_t> &from, const std::vector<size_t> &other)
{
    qint64 missing = 0;
    auto found = other.begin();
    for (const size_t value : from) {
        // Both arrays ascend, so each search resumes where the last one stopped. From 2, 5, 9
        // against 5, 7: 2 is missing, 5 is found, 9 runs off the end, giving 2.
        found = std::lower_bound(found, other.end(), value);
        if (found == other.end() || *found != value)
            ++missing;
    }
    return missing;
}

} // namespace

DatabaseDiff DatabaseDiff::between(const EngineList &older, const EngineList &newer)
{
    // Added comes first in the result, then removed.
    return {missingFrom(newer, entriesOf(older)), missingFrom(older, entriesOf(newer))};
}

DatabaseDiff DatabaseDiff::from(const EngineList &list)
{
    return {missingFrom(list, {}), {}};
}

DatabaseDiff::Counts DatabaseDiff::countsBetween(const EngineList &older, const EngineList &newer)
{
    const std::vector<size_t> before = hashesOf(older);
    const std::vector<size_t> after = hashesOf(newer);
    return {missingCount(after, before), missingCount(before, after)};
}

DatabaseDiff::Counts DatabaseDiff::countsFrom(const EngineList *older, const EngineList &newer)
{
    if (older)
        return countsBetween(*older, newer);
    // With nothing to compare against, the number of distinct hashes is the added count.
    return {qint64(hashesOf(newer).size()), 0};
}
