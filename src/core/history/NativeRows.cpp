/*
 * Runs one statement on the sqlite3 handle inside a QSqlDatabase and passes its rows to a callback
 * one at a time. forEach takes out the handle, prepares, binds and steps; Row is only a view of
 * the statement's current row. The callback must therefore copy any text it wants to keep.
 */
#include "core/history/NativeRows.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <memory>

namespace NativeRows {

namespace {

// Lets a unique_ptr finalize the statement on every way out of forEach, an exception from the
// callback included.
struct Finalize {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// sqlite3_errmsg tells of the connection's latest call, so this has to run straight after the one
// that failed, before the statement is finalized.
QString failure(sqlite3 *connection)
{
    return QStringLiteral("Cannot read the run history: %1").arg(QString::fromUtf8(sqlite3_errmsg(connection)));
}

} // namespace

QByteArrayView Row::text(int column) const
{
    // The text is fetched before its length because fetching may convert the value, and the byte
    // count must be that of the converted text. A NULL column gives an empty view.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return {bytes, sqlite3_column_bytes(m_statement, column)};
}

Failure forEach(const QSqlDatabase &database, const QString &statement, const QStringList &texts,
                const std::function<void(const Row &row)> &row)
{
    // Qt's SQLite driver hands out its connection under this type name; the program and the
    // driver use the system's one SQLite library.
    const QVariant handle = database.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !handle.data())
        return QStringLiteral("Cannot read the run history: it is not an SQLite connection.");
    // data() points at the pointer stored in the variant, hence the extra dereference.
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    if (!connection)
        return QStringLiteral("Cannot read the run history: it is not open.");

    const QByteArray text = statement.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &prepared, nullptr) != SQLITE_OK)
        return failure(connection);
    const std::unique_ptr<sqlite3_stmt, Finalize> owned(prepared);
    for (int index = 0; index < texts.size(); ++index) {
        const QByteArray value = texts.at(index).toUtf8();
        // SQLite counts parameters from 1. SQLITE_TRANSIENT makes it copy the bytes, which is
        // needed because value is gone after this turn of the loop.
        if (sqlite3_bind_text(prepared, index + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
            return failure(connection);
    }
    const Row current(prepared);
    for (;;) {
        const int stepped = sqlite3_step(prepared);
        if (stepped == SQLITE_DONE)
            return std::nullopt;
        // An error can come after some rows were already handed over, so a caller must not take
        // what it gathered as complete until nullopt is returned.
        if (stepped != SQLITE_ROW)
            return failure(connection);
        row(current);
    }
}

} // namespace NativeRows
