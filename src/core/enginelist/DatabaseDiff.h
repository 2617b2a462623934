#pragma once

#include "core/enginelist/EngineList.h"

#include <QStringList>

#include <functional>

// What changed from one engine database to another, entry by entry. Entries are compared as
// sets of their exact text, so moving an entry or repeating it is no change; each changed
// entry appears once, where it first stands in its file.
struct DatabaseDiff {
    // In the newer list and not in the older, in the newer list's order.
    QStringList added;
    // In the older list and not in the newer, in the older list's order.
    QStringList removed;

    static DatabaseDiff between(const EngineList &older, const EngineList &newer);
    // What between() would list, one entry at a time and without listing it: removed first,
    // then added. Besides the two lists it holds only a set of each list's distinct entries, as
    // views of the lists' own bytes when both are in one encoding.
    using EntryVisitor = std::function<void(const QString &entry)>;
    static void forEachChange(const EngineList &older, const EngineList &newer, const EntryVisitor &removed,
                              const EntryVisitor &added);
    // Every distinct entry of list, added: the change from no database at all.
    static DatabaseDiff from(const EngineList &list);

    // How many entries between() would list, without listing them: taken for every version
    // saved, so it compares 64-bit hashes of the entries, sorted, instead of sets of strings
    // (a tenth of the time on a million entries). Two different entries with one hash would
    // count as one; with a million entries that happens about once in 10^7 comparisons.
    struct Counts {
        qint64 added = 0;
        qint64 removed = 0;
    };
    static Counts countsBetween(const EngineList &older, const EngineList &newer);
    // older is nothing when there was no database: every distinct entry is added.
    static Counts countsFrom(const EngineList *older, const EngineList &newer);
};
