#pragma once

#include "cli/Console.h"
#include "cli/JsonLine.h"
#include "cli/Listing.h"
#include "core/history/HistoryCsv.h"
#include "core/history/HistoryTable.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

// The records of a history table on standard output, a page at a time: CSV as the History
// window exports it and JSON lines, both with every exported column of the table under its
// name; or an aligned table of the few columns a person reads, which waits for the last page.
template<typename Record> class HistoryOutput
{
public:
    // The table's cells of one record, in the order of the shown columns, from the record's
    // stored values by their names.
    using TableRow = std::function<QList<QJsonValue>(const QJsonObject &stored)>;

    HistoryOutput(Listing::Format format, const HistoryTable<Record> &table, const QList<Listing::Column> &shown,
                  TableRow tableRow)
        : m_format(format)
        , m_table(table)
        , m_names(table.exportedNames())
        , m_shown(shown)
        , m_tableRow(std::move(tableRow))
        , m_listing(Listing::Format::Table, shown)
    {
    }

    // The table at most width columns wide; see Listing::fitTo.
    void fitTo(qsizetype width, const QStringList &shrinkable, const QStringList &leftOutFirst = {})
    {
        m_listing.fitTo(width, shrinkable, leftOutFirst);
    }

    void add(const QList<Record> &records)
    {
        switch (m_format) {
        case Listing::Format::Csv:
            writeCsvHeader();
            Console::data(QString::fromUtf8(HistoryCsv::rows(m_table, records)));
            return;
        case Listing::Format::Json:
            for (const Record &record : records) {
                const QVariantList values = m_table.exportedValues(record);
                JsonLine line;
                for (qsizetype i = 0; i < m_names.size(); ++i)
                    line.add(m_names[i], jsonValue(values[i]));
                Console::data(line.text());
            }
            return;
        case Listing::Format::Table:
            for (const Record &record : records) {
                const QVariantList values = m_table.exportedValues(record);
                QJsonObject stored;
                for (qsizetype i = 0; i < m_names.size(); ++i)
                    stored.insert(m_names[i], jsonValue(values[i]));
                m_listing.add(m_tableRow(stored));
            }
            return;
        }
    }

    void finish()
    {
        if (m_format == Listing::Format::Csv)
            // An empty listing still names its columns, so a script can tell "none" from "broken".
            writeCsvHeader();
        else if (m_format == Listing::Format::Table)
            m_listing.finish();
    }

private:
    // A stored value as JSON: NULL (unknown) as null, numbers as numbers.
    static QJsonValue jsonValue(const QVariant &value)
    {
        if (value.isNull())
            return QJsonValue::Null;
        switch (value.typeId()) {
        case QMetaType::QString: return value.toString();
        case QMetaType::Double: return value.toDouble();
        default: return value.toLongLong();
        }
    }

    void writeCsvHeader()
    {
        if (m_headerWritten)
            return;
        Console::data(QString::fromUtf8(HistoryCsv::header(m_table)));
        m_headerWritten = true;
    }

    Listing::Format m_format;
    const HistoryTable<Record> &m_table;
    QStringList m_names;
    QList<Listing::Column> m_shown;
    TableRow m_tableRow;
    Listing m_listing;
    bool m_headerWritten = false;
};
