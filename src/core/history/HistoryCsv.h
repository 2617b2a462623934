#pragma once

#include "core/history/HistoryTable.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariantList>

// Rows of a history table as CSV for spreadsheets, the same from the History window and from
// the command line: UTF-8, CR LF line ends, RFC 4180 quoting, a header line with the exported
// columns' names, NULL as an empty field and milliseconds with three decimals.
namespace HistoryCsv {

QByteArray line(const QStringList &names);
QByteArray line(const QVariantList &values);

template<typename Record> QByteArray header(const HistoryTable<Record> &table)
{
    return line(table.exportedNames());
}

template<typename Record> QByteArray rows(const HistoryTable<Record> &table, const QList<Record> &records)
{
    QByteArray text;
    for (const Record &record : records)
        text += line(table.exportedValues(record));
    return text;
}

} // namespace HistoryCsv
