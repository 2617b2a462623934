#pragma once

#include "core/base/Result.h"
#include "core/enginelist/PrunePlan.h"

#include <QDialog>

#include <optional>

class DatabaseStore;
class PrunePlanner;
class ProposalsModel;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

// "Remove Dead Pages": the pages of the live database that failed in each of their last runs,
// with how their last try ended, for a person to look over before they go. Removing writes a
// 'pruned' version; the one before stays in the list and can be used again.
//
// The plan is made on another thread, since it reads the whole run history; meanwhile the count
// line says so and nothing can be removed.
class PruneDialog : public QDialog
{
    Q_OBJECT

public:
    // The store belongs to the window that opens the dialog and outlives it.
    explicit PruneDialog(DatabaseStore &store, QWidget *parent = nullptr);

    // Starts the plan again for the number of runs in the spin box.
    void makePlan();
    // Until the plan last asked for arrives.
    bool isPlanning() const { return m_planning; }

private:
    void takePlan(quint64 request, const Result<PrunePlan> &plan);
    void removePages();
    void showPlan();

    DatabaseStore &m_store;
    PrunePlanner *m_planner = nullptr;
    quint64 m_request = 0;
    bool m_planning = false;
    std::optional<PrunePlan> m_plan;
    QSpinBox *m_failedRuns = nullptr;
    ProposalsModel *m_proposals = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_close = nullptr;
};
