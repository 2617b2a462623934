#pragma once

#include "core/database/PrunePlan.h"

#include <QDialog>

#include <optional>

class DatabaseStore;
class ProposalsModel;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

// "Remove Dead Pages": the pages of the live database that failed in each of their last runs,
// with how their last try ended, for a person to look over before they go. Removing writes a
// 'pruned' version; the one before stays in the list and can be used again.
class PruneDialog : public QDialog
{
    Q_OBJECT

public:
    // The store belongs to the window that opens the dialog and outlives it.
    explicit PruneDialog(DatabaseStore &store, QWidget *parent = nullptr);

    // Makes the plan again for the number of runs in the spin box.
    void makePlan();

private:
    void removePages();
    void showPlan();

    DatabaseStore &m_store;
    std::optional<PrunePlan> m_plan;
    QSpinBox *m_failedRuns = nullptr;
    ProposalsModel *m_proposals = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_close = nullptr;
};
