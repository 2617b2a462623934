/*
 * Opens a named connection for the object's lifetime and turns each result row into a map from
 * column name to value. A failed open, prepare or execute is recorded as a non-fatal test failure,
 * so the test runs on with an empty result.
 */
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

// Reads history.sqlite the way a person with sqlite3 would: its own connection, plain SQL,
// columns by name, none of the program's reading code in between.
class PlainSql
{
public:
    // The object's address makes the name unique among living instances, so several can be open at
    // once.
    explicit PlainSql(const QString &path)
        : m_name(QStringLiteral("plain-sql-%1").arg(reinterpret_cast<quintptr>(this)))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        if (!database.open())
            ADD_FAILURE() << database.lastError().text().toStdString();
    }
    ~PlainSql()
    {
        // The temporary handle is gone by the end of this statement; removeDatabase needs that, as
        // it warns about connections still in use. False keeps the lookup from reopening the
        // connection.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    PlainSql(const PlainSql &) = delete;
    PlainSql &operator=(const PlainSql &) = delete;

    QList<QVariantMap> rows(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return {};
        }
        // Values fill the placeholders by position.
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return {};
        }
        QList<QVariantMap> result;
        while (query.next()) {
            QVariantMap row;
            const QSqlRecord record = query.record();
            // Columns sharing a name collapse into one entry holding the last, so joins need
            // aliases.
            for (int column = 0; column < record.count(); ++column)
                row.insert(record.fieldName(column), query.value(column));
            result.append(row);
        }
        return result;
    }

    QVariant value(const QString &sql, const QVariantList &values = {}) const
    {
        const QList<QVariantMap> found = rows(sql, values);
        if (found.isEmpty() || found.constFirst().isEmpty())
            return {};
        // The map is sorted by column name, so SELECT title, pages would yield pages; select a
        // single column here.
        return found.constFirst().constBegin().value();
    }

private:
    QString m_name;
};
