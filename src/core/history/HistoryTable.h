#pragma once

#include "core/history/HistoryColumn.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A table of the history declared once, its columns in the table's order: the schema, the
// insert, the queries and the exports (CSV and JSON: the exported columns in this order,
// under these names) all come from it.
template<typename Record> class HistoryTable
{
public:
    // constraints: what CREATE TABLE takes after the columns (a primary key over two of them).
    HistoryTable(QString name, QList<HistoryColumn<Record>> columns, QString constraints = {})
        : m_name(std::move(name))
        , m_columns(std::move(columns))
        , m_constraints(std::move(constraints))
    {
    }

    const QString &name() const { return m_name; }

    QString createStatement() const
    {
        QStringList definitions;
        for (const HistoryColumn<Record> &column : m_columns) {
            if (column.stored())
                definitions.append(column.name + QLatin1Char(' ') + column.declaration);
        }
        if (!m_constraints.isEmpty())
            definitions.append(m_constraints);
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(m_name, definitions.join(QStringLiteral(", ")));
    }

    // The type and constraints of a stored column, as ALTER TABLE ADD COLUMN takes them when
    // an older file lacks it.
    QString declarationOf(const QString &columnName) const
    {
        for (const HistoryColumn<Record> &column : m_columns) {
            if (column.name == columnName)
                return column.declaration;
        }
        return {};
    }

    // "SELECT <this> FROM ...": the columns a record is read from, in the order readRow takes.
    QString selectList() const { return names(&HistoryColumn<Record>::selected).join(QStringLiteral(", ")); }

    Record readRow(const QSqlQuery &query) const
    {
        Record record;
        int index = 0;
        for (const HistoryColumn<Record> &column : m_columns) {
            if (column.selected())
                column.fill(record, query.value(index++));
        }
        return record;
    }

    // The columns the record does not hold come first, as given in outside; bindRecord then
    // binds the record's own columns after them.
    QString insertStatement(const QStringList &outside = {}) const
    {
        const QStringList columns = outside + names(&HistoryColumn<Record>::inserted);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(m_name, columns.join(QStringLiteral(", ")),
                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    }

    void bindRecord(QSqlQuery &insert, const Record &record, int outsideCount = 0) const
    {
        int index = outsideCount;
        for (const HistoryColumn<Record> &column : m_columns) {
            if (column.inserted())
                insert.bindValue(index++, column.value(record));
        }
    }

    // The CSV header's names and JSON's keys.
    QStringList exportedNames() const { return names(&HistoryColumn<Record>::exported); }

    // The record's values for the exports, as stored (NULL for unknown).
    QVariantList exportedValues(const Record &record) const
    {
        QVariantList values;
        for (const HistoryColumn<Record> &column : m_columns) {
            if (column.exported())
                values.append(column.value(record));
        }
        return values;
    }

private:
    QStringList names(bool (HistoryColumn<Record>::*which)() const) const
    {
        QStringList result;
        for (const HistoryColumn<Record> &column : m_columns) {
            if ((column.*which)())
                result.append(column.name);
        }
        return result;
    }

    QString m_name;
    QList<HistoryColumn<Record>> m_columns;
    QString m_constraints;
};
