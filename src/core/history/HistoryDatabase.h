#pragma once

#include "core/base/Result.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

// One open connection to history.sqlite, owned by one object on one thread. The window, its
// History window and the command line each open their own, in one process or several; WAL
// and a busy time-out let them write side by side. Opening also finishes the runs whose
// process died (see InterruptedRuns).
class HistoryDatabase
{
public:
    // How long a statement waits for another connection's write to end before it fails.
    static constexpr int BusyTimeoutMs = 2000;

    static Result<std::shared_ptr<HistoryDatabase>> open(const QString &path);

    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase &) = delete;
    HistoryDatabase &operator=(const HistoryDatabase &) = delete;

    QSqlDatabase connection() const;
    const QString &path() const { return m_path; }

private:
    HistoryDatabase(QString connectionName, QString path);

    QString m_connectionName;
    QString m_path;
};
