#pragma once

#include "core/history/HistoryValue.h"

#include <QString>
#include <QVariant>

#include <functional>

// One column of a history table, and how a Record fills it. A column is one of:
// - a field of the record: stored, read back, and in the CSV and JSON exports;
// - the key SQLite gives each new row (id INTEGER PRIMARY KEY): read back and exported, never
//   inserted;
// - a column the record does not hold (the run a target belongs to, which process writes a
//   run): the writer binds it itself, and exports leave it out;
// - a value derived from the record and not stored (a target's verdict): exports only.
// Make them with the functions below; HistoryTable lists them in the table's order.
template<typename Record> struct HistoryColumn {
    QString name;
    // Type and constraints as CREATE TABLE takes them; empty for a derived value.
    QString declaration;
    // The record's value as stored; empty for a column the record does not hold.
    std::function<QVariant(const Record &)> value;
    // Fills the record from the stored value; empty when the record does not read it back.
    std::function<void(Record &, const QVariant &)> fill;
    bool assignedBySqlite = false;

    bool stored() const { return !declaration.isEmpty(); }
    bool selected() const { return stored() && bool(fill); }
    bool inserted() const { return stored() && bool(value) && !assignedBySqlite; }
    bool exported() const { return bool(value); }
};

namespace HistoryColumns {

// Reaches a member of a member (a run's title in its RunStart), for the functions below.
template<typename Record, typename Part, typename T> auto nested(Part Record::*part, T Part::*member)
{
    return [part, member](auto &record) -> auto & { return record.*part.*member; };
}

// A field reached through access (a member pointer, or nested()), kept as HistoryValue keeps
// its type.
template<typename Record, typename Access>
HistoryColumn<Record> field(const QString &name, const QString &declaration, Access access)
{
    return {
        name,
        declaration,
        [access](const Record &record) { return HistoryValue::of(std::invoke(access, record)); },
        [access](Record &record, const QVariant &stored) { HistoryValue::read(stored, std::invoke(access, record)); },
    };
}

// A text field that is NULL when empty ("no error").
template<typename Record, typename Access>
HistoryColumn<Record> optionalText(const QString &name, const QString &declaration, Access access)
{
    HistoryColumn<Record> column = field<Record>(name, declaration, access);
    column.value = [access](const Record &record) { return HistoryValue::textOrNull(std::invoke(access, record)); };
    return column;
}

// A field kept as a word of its vocabulary; a word this version does not know reads as unknown.
template<typename Record, typename Access, typename Text, typename FromText, typename T>
HistoryColumn<Record> word(const QString &name, const QString &declaration, Access access, Text text,
                           FromText fromText, T unknown)
{
    return {
        name,
        declaration,
        [access, text](const Record &record) { return QVariant(text(std::invoke(access, record))); },
        [access, fromText, unknown](Record &record, const QVariant &stored) {
            std::invoke(access, record) = fromText(stored.toString()).value_or(unknown);
        },
    };
}

template<typename Record> HistoryColumn<Record> key(const QString &name, qint64 Record::*member)
{
    HistoryColumn<Record> column = field<Record>(name, QStringLiteral("INTEGER PRIMARY KEY"), member);
    column.assignedBySqlite = true;
    return column;
}

template<typename Record> HistoryColumn<Record> notInRecord(const QString &name, const QString &declaration)
{
    return {name, declaration, {}, {}};
}

template<typename Record, typename Derive> HistoryColumn<Record> derived(const QString &name, Derive derive)
{
    return {name, {}, [derive](const Record &record) { return QVariant(derive(record)); }, {}};
}

} // namespace HistoryColumns
