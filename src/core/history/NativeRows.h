#pragma once

#include "core/base/Failure.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3_stmt;

// Reads the rows of one statement through SQLite's own interface on the connection Qt opened,
// for the reads of hundreds of thousands of rows where turning every value into a QVariant and
// a QString costs several times SQLite's own work.
namespace NativeRows {

class Row
{
public:
    explicit Row(sqlite3_stmt *statement) : m_statement(statement) {}
    // The column's text as SQLite keeps it (UTF-8); valid until the next row.
    QByteArrayView text(int column) const;

private:
    sqlite3_stmt *m_statement;
};

// Binds texts to the statement's parameters in order and calls row for each row; the reason
// when the connection is not SQLite's or the statement fails.
Failure forEach(const QSqlDatabase &database, const QString &statement, const QStringList &texts,
                const std::function<void(const Row &row)> &row);

} // namespace NativeRows
