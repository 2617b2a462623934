#pragma once

#include "core/base/Result.h"
#include "core/enginelist/PrunePlan.h"
#include "core/storage/DataLocations.h"

#include <QObject>

#include <memory>

// Makes prune plans away from the dialog's thread: finding the pages that kept failing reads
// the whole run history, which takes seconds with a million targets, and the window must stay
// usable meanwhile. Each plan opens a store of its own, since a store's history connection
// belongs to the thread that opened it.
//
// A request asked for before a newer one and not begun yet is skipped. Every plan delivered
// carries its request's number, so the receiver can drop one that a newer request overtook.
class PrunePlanner : public QObject
{
    Q_OBJECT

public:
    explicit PrunePlanner(DataLocations locations, QObject *parent = nullptr);
    // Returns at once: a plan under way cannot be stopped inside SQLite, so it ends on its own
    // and nothing is delivered. Waiting would freeze the window for the rest of a long read.
    ~PrunePlanner() override;

    // Starts a plan for pages that failed in each of their last failedRuns runs; its request
    // number, which planned() carries.
    quint64 plan(int failedRuns);

signals:
    void planned(quint64 request, const Result<PrunePlan> &plan);

private:
    struct Delivery;

    DataLocations m_locations;
    // Shared with the plans under way, which may outlive this object.
    std::shared_ptr<Delivery> m_delivery;
};
