/*
 * Lets the user choose how many failed runs in a row mark a page for removal, shows the pages that
 * match, and removes them once confirmed. Each change of the number goes through makePlan to the
 * planner, whose answer comes back to takePlan; that keeps the plan, fills the table and has
 * showPlan set the wording and the buttons. removePages hands the kept plan to the store, then
 * closes the dialog or, on an error, plans again. m_request ties an answer to the latest question,
 * so answers to earlier ones fall away.
 */
#include "gui/database/PruneDialog.h"

#include "core/versions/DatabaseStore.h"
#include "gui/database/ProposalsModel.h"
#include "gui/database/PrunePlanner.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ReadOnlyViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int DialogWidth = 760;
constexpr int DialogHeight = 400;
// Beyond a few dozen runs in a row nobody waits for a page to come back.
constexpr int MostFailedRuns = 99;

QString pages(qint64 count)
{
    return count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(count);
}

// "in each of their last 3 runs", or "in their last run".
QString lastRuns(int count, const QString &whose)
{
    // A single run gets its own wording, as "each of its last 1 runs" would read badly. The word
    // passed as whose agrees with the subject of the caller's sentence.
    if (count == 1)
        return QStringLiteral("in %1 last run").arg(whose);
    return QStringLiteral("in each of %1 last %2 runs").arg(whose).arg(count);
}

} // namespace

PruneDialog::PruneDialog(DatabaseStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_planner(new PrunePlanner(store.locations(), this))
{
    setObjectName(QStringLiteral("PruneDialog"));
    setWindowTitle(QStringLiteral("Remove Dead Pages"));

    m_failedRuns = new QSpinBox(this);
    m_failedRuns->setObjectName(QStringLiteral("failedRuns"));
    m_failedRuns->setAccessibleName(QStringLiteral("Failed in each of the last runs"));
    m_failedRuns->setRange(1, MostFailedRuns);
    m_failedRuns->setValue(DatabaseStore::DefaultFailedRuns);
    // A plan for each digit typed would read the history for nothing.
    m_failedRuns->setKeyboardTracking(false);
    // Connected only after the range and value are set: both can emit valueChanged, and makePlan
    // uses m_count and m_remove, which do not exist yet at this point.
    connect(m_failedRuns, &QSpinBox::valueChanged, this, &PruneDialog::makePlan);

    auto *runsRow = new QHBoxLayout;
    runsRow->addWidget(ReadOnlyViews::caption(QStringLiteral("&Failed in each of the last"), m_failedRuns, this));
    runsRow->addWidget(m_failedRuns);
    runsRow->addWidget(new QLabel(QStringLiteral("runs"), this));
    runsRow->addStretch();

    m_proposals = new ProposalsModel(this);
    m_view = ReadOnlyViews::table("proposedPages", QStringLiteral("Pages to remove"), this);
    m_view->setModel(m_proposals);
    ReadOnlyViews::fitColumn(m_view, ProposalsModel::Address, QString(36, QLatin1Char('x')));
    ReadOnlyViews::fitColumn(m_view, ProposalsModel::LastRun, QStringLiteral("000000"));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("pruneCount"));
    m_count->setWordWrap(true);

    m_remove = new QPushButton(this);
    m_remove->setObjectName(QStringLiteral("removePagesButton"));
    connect(m_remove, &QPushButton::clicked, this, &PruneDialog::removePages);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    // Buttons in a dialog are auto-default and would take Enter while focused. With that off,
    // Close answers Enter only when showPlan makes it the default.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_remove);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(runsRow);
    layout->addWidget(ReadOnlyViews::caption(QStringLiteral("&Pages to remove:"), m_view, this));
    layout->addWidget(m_view, 1);
    layout->addWidget(m_count);
    layout->addLayout(buttons);

    QWidget::setTabOrder(m_failedRuns, m_view);
    QWidget::setTabOrder(m_view, m_remove);
    QWidget::setTabOrder(m_remove, m_close);

    connect(m_planner, &PrunePlanner::planned, this, &PruneDialog::takePlan);
    // Nothing to confirm before the first plan arrives.
    showPlan();
    // Comes after showPlan, which writes no text while there is no plan, so the line about reading
    // stays. The answer arrives through the event loop and cannot reach takePlan before the
    // constructor has returned.
    makePlan();
    // The layout's minimum wins over the scaled size: a scaled width of 760 with a minimum of 800
    // opens the dialog at 800.
    resize(std::max(FontScaledSize::scaled(this, DialogWidth), minimumSizeHint().width()),
           std::max(FontScaledSize::scaled(this, DialogHeight), minimumSizeHint().height()));
}

void PruneDialog::makePlan()
{
    // The worker may finish before this assignment, but its answer is queued to this thread, so
    // takePlan still compares against the new number. m_plan and the table keep the previous plan
    // until then; the disabled button is what keeps that plan from being applied.
    m_request = m_planner->plan(m_failedRuns->value());
    m_planning = true;
    m_count->setText(QStringLiteral("Reading the run history…"));
    // The pages on show were chosen for another number of runs, or lot.vl has changed since.
    m_remove->setEnabled(false);
}

void PruneDialog::takePlan(quint64 request, const Result<PrunePlan> &plan)
{
    // A newer number of runs was asked for while this plan was made.
    if (request != m_request)
        return;
    // Reached only by the latest answer. One that was overtaken leaves m_planning set, since the
    // newer plan is still to come.
    m_planning = false;
    m_remove->setEnabled(true);
    if (plan) {
        // The plan is kept whole because applyPrune takes it, so what is removed is what the table
        // shows.
        m_plan = plan.value();
        m_proposals->setProposals(m_plan->entries);
    } else {
        // Without a plan showPlan hides the remove button and leaves the count line alone, which
        // is why the error written here stays readable.
        m_plan.reset();
        m_proposals->setProposals({});
        m_count->setText(plan.error());
    }
    showPlan();
}

void PruneDialog::showPlan()
{
    const qint64 proposed = m_plan ? m_plan->entries.size() : 0;
    if (m_plan && proposed == 0) {
        m_count->setText(QStringLiteral("No page failed %1: there is nothing to remove.")
                             .arg(lastRuns(m_plan->failedRuns, QStringLiteral("its"))));
    } else if (m_plan) {
        // With 3 entries, 1200 live pages and 3 failed runs this reads "3 of the 1200 pages of the
        // engine database failed in each of their last 3 runs."
        m_count->setText(QStringLiteral("%1 of the %2 of the engine database failed %3.")
                             .arg(QString::number(proposed), pages(m_plan->livePages),
                                  lastRuns(m_plan->failedRuns, QStringLiteral("their"))));
    }
    // Nothing to confirm when nothing would go.
    m_remove->setVisible(proposed > 0);
    m_remove->setText(QStringLiteral("&Remove %1")
                          .arg(proposed == 1 ? QStringLiteral("1 Page") : QStringLiteral("%1 Pages").arg(proposed)));
    // Enter asks to remove them, else closes. Both are set each time: a plan with pages may
    // follow one without, or the wait for the first plan.
    m_remove->setDefault(proposed > 0);
    m_close->setDefault(proposed == 0);
}

void PruneDialog::removePages()
{
    if (!m_plan || m_plan->entries.isEmpty())
        return;
    const QString question =
        QStringLiteral("Remove %1 from the engine database?\n\nThe database as it is now stays in the list of "
                       "versions and can be used again.")
            .arg(pages(m_plan->entries.size()));
    if (!MessageBox::ask(this, question))
        return;
    const auto pruned = m_store.applyPrune(*m_plan);
    if (!pruned) {
        MessageBox::show(this, pruned.error(), QMessageBox::Warning);
        // The dialog stays open with a fresh plan, since the refused one may no longer fit the
        // database.
        makePlan();
        return;
    }
    // The only path that accepts; Close rejects. The opener can tell from the dialog's result
    // whether the prune went through.
    accept();
}
