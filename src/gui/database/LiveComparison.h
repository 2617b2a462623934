#pragma once

#include "core/base/Result.h"
#include "core/enginelist/DatabaseDiff.h"
#include "core/enginelist/DatabaseVersion.h"
#include "core/storage/DataLocations.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <optional>

// Compares a kept version with another away from the window's thread: two databases of a
// million entries take seconds to read and set against each other, and the window stays usable
// meanwhile. Only the answer to the latest request is delivered; one asked for before it and
// not begun yet is skipped, one already under way is dropped when it ends.
//
// It reads the kept files alone, never the history, so it needs no connection of its own.
class LiveComparison : public QObject
{
    Q_OBJECT

public:
    explicit LiveComparison(DataLocations locations, QObject *parent = nullptr);
    // Waits for a comparison under way: its answer goes to this object.
    ~LiveComparison() override;

    // What version changed against base: added are its entries that base lacks. Without a base
    // (the first version kept), every entry of version counts as added.
    void compare(const std::optional<DatabaseVersion> &base, const DatabaseVersion &version);
    // Forgets the request under way; its answer is dropped.
    void cancel();
    bool isBusy() const { return m_busy; }

signals:
    void compared(qint64 versionId, const Result<DatabaseDiff> &diff);

private:
    DataLocations m_locations;
    QThreadPool m_pool;
    std::atomic<quint64> m_latest = 0;
    bool m_busy = false;
};
