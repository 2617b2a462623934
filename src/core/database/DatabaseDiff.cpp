#include "core/database/DatabaseDiff.h"

#include <QSet>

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
        if (!other.contains(entry) && !listed.contains(entry)) {
            listed.insert(entry);
            missing.append(std::move(entry));
        }
    }
    return missing;
}

} // namespace

DatabaseDiff DatabaseDiff::between(const EngineList &older, const EngineList &newer)
{
    return {missingFrom(newer, entriesOf(older)), missingFrom(older, entriesOf(newer))};
}

DatabaseDiff DatabaseDiff::from(const EngineList &list)
{
    return {missingFrom(list, {}), {}};
}
