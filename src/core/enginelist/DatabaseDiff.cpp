/*
 * Finds the entries that differ between two lists, as texts handed to visitors, as collected lists
 * or as bare counts. Visiting compares raw bytes when the encodings agree and decoded text
 * otherwise; the Key type chosen in forEachChange carries that choice through the templates.
 * Counting takes a separate path over sorted hashes of the decoded text, so it needs no such
 * choice.
 */
#include "core/enginelist/DatabaseDiff.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// An entry as compared: its bytes when both lists are in one encoding, where equal bytes are
// equal entries; else its text.
QByteArrayView keyOf(const EngineList &list, qsizetype index, QByteArrayView *)
{
    // The unnamed pointer is never read; its type only selects this overload over the text one.
    return list.bytesAt(index);
}

QString keyOf(const EngineList &list, qsizetype index, QString *)
{
    return list.at(index);
}

template<typename Key> QSet<Key> entriesOf(const EngineList &list)
{
    QSet<Key> entries;
    // A null pointer of the key's type picks the matching keyOf.
    for (qsizetype i = 0; i < list.size(); ++i)
        entries.insert(keyOf(list, i, static_cast<Key *>(nullptr)));
    return entries;
}

// The entries of list that other lacks, each once, in list's order.
template<typename Key>
void visitMissing(const EngineList &list, const QSet<Key> &other, const DatabaseDiff::EntryVisitor &visit)
{
    // Holds the keys already reported, so an entry missing from other is visited at its first
    // place only.
    QSet<Key> listed;
    for (qsizetype i = 0; i < list.size(); ++i) {
        Key key = keyOf(list, i, static_cast<Key *>(nullptr));
        if (!other.contains(key) && !listed.contains(key)) {
            listed.insert(key);
            // The visitor gets decoded text even when the comparison ran on bytes.
            visit(list.at(i));
        }
    }
}

template<typename Key>
void visitChanges(const EngineList &older, const EngineList &newer, const DatabaseDiff::EntryVisitor &removed,
                  const DatabaseDiff::EntryVisitor &added)
{
    {
        // The inner scope frees this set before the next one is built, so the two full sets are
        // never in memory together.
        const QSet<Key> after = entriesOf<Key>(newer);
        visitMissing(older, after, removed);
    }
    const QSet<Key> before = entriesOf<Key>(older);
    // Runs second because forEachChange promises removed entries before added ones.
    visitMissing(newer, before, added);
}

// The distinct hashes of a list's entries, in order.
std::vector<size_t> hashesOf(const EngineList &list)
{
    std::vector<size_t> hashes;
    hashes.reserve(std::size_t(list.size()));
    // Hashes the decoded text, not the bytes, so lists in different encodings stay comparable.
    for (qsizetype i = 0; i < list.size(); ++i)
        hashes.push_back(qHash(list.at(i)));
    std::sort(hashes.begin(), hashes.end());
    // Repeats have to go, or an entry listed three times would count as three changes.
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// How many of the sorted values of from are missing from the sorted values of other.
qint64 missingCount(const std::vector<size_t> &from, const std::vector<size_t> &other)
{
    qint64 missing = 0;
    auto found = other.begin();
    for (const size_t value : from) {
        // Searching on from the last position is valid only because both arrays are sorted. From
        // 1, 4, 8 against 4, 8, 9 only 1 is missing, so the result is 1.
        found = std::lower_bound(found, other.end(), value);
        if (found == other.end() || *found != value)
            ++missing;
    }
    return missing;
}

} // namespace

DatabaseDiff DatabaseDiff::between(const EngineList &older, const EngineList &newer)
{
    DatabaseDiff diff;
    // Both visitors append to the local diff, which outlives the call.
    forEachChange(
        older, newer, [&diff](const QString &entry) { diff.removed.append(entry); },
        [&diff](const QString &entry) { diff.added.append(entry); });
    return diff;
}

void DatabaseDiff::forEachChange(const EngineList &older, const EngineList &newer, const EntryVisitor &removed,
                                 const EntryVisitor &added)
{
    // The same character can have different bytes in two encodings, so bytes are compared only
    // when both lists share one.
    if (older.isWindows1252() == newer.isWindows1252())
        visitChanges<QByteArrayView>(older, newer, removed, added);
    else
        visitChanges<QString>(older, newer, removed, added);
}

DatabaseDiff DatabaseDiff::from(const EngineList &list)
{
    // Against an empty list nothing can be removed, and each distinct entry is added.
    return between(EngineList(), list);
}

DatabaseDiff::Counts DatabaseDiff::countsBetween(const EngineList &older, const EngineList &newer)
{
    const std::vector<size_t> before = hashesOf(older);
    const std::vector<size_t> after = hashesOf(newer);
    // The first count is what only the newer list has, the second what only the older has;
    // swapping the arguments would swap added and removed.
    return {missingCount(after, before), missingCount(before, after)};
}

DatabaseDiff::Counts DatabaseDiff::countsFrom(const EngineList *older, const EngineList &newer)
{
    // A null older list is allowed and means there was no earlier database.
    if (older)
        return countsBetween(*older, newer);
    return {qint64(hashesOf(newer).size()), 0};
}
