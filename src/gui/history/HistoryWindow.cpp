/*
 * Builds the history window: one tab with the runs, the selected run's targets and the selected
 * target's details, and another with the announcements. Selection flows downwards: runSelected()
 * points the target model at a run, and targetSelected() fills the detail pane. refresh() is where
 * everything comes together: it reads the runs, refreshes the announcements, restores the
 * selection, fetches new targets and sets the buttons and the poll timer. The timer, the window's
 * activation, setRunInProgress() and a deletion all lead to it. If the history cannot be opened,
 * m_history stays null and refresh() only updates the buttons.
 */
#include "gui/history/HistoryWindow.h"

#include "core/history/RunHistory.h"
#include "core/history/TargetsCsv.h"
#include "gui/history/AnnouncementsPart.h"
#include "gui/history/RunsModel.h"
#include "gui/history/TargetDetails.h"
#include "gui/history/TargetsModel.h"
#include "gui/history/TimingDelegate.h"
#include "gui/history/TimingLegend.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"
#include "gui/widgets/ReadOnlyViews.h"
#include "gui/widgets/RecordsPanel.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int WindowWidth = 920;
constexpr int WindowHeight = 680;
// Enough runs in view to compare the last few at a glance.
constexpr int RunsInView = 8;

QPlainTextEdit *readOnlyText(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *text = new QPlainTextEdit(parent);
    text->setObjectName(QLatin1String(name));
    text->setAccessibleName(accessibleName);
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    // Read-only text still takes the keyboard, to select and copy.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return text;
}

} // namespace

HistoryWindow::HistoryWindow(const DataLocations &locations, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_fileDialog(std::make_unique<FileDialog>(this, locations.dataFolder(), QStringLiteral("CSV File (*.csv)")))
    , m_poll(this)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("History"));
    setWindowIcon(programIcon());

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    // All three parts must exist before the first refresh(), because the handlers connected in one
    // use widgets of another: runSelected() needs the target model and the filter, and
    // targetSelected() the detail texts.
    QWidget *runsPart = createRunsPart();
    QWidget *detailPart = createDetailPart();
    splitter->addWidget(runsPart);
    splitter->addWidget(createTargetsPart());
    splitter->addWidget(detailPart);
    // The runs and the detail pane take the room they need; the targets take the rest, and
    // whatever the window gains.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({runsPart->minimumSizeHint().height(), 1, detailPart->minimumSizeHint().height()});

    m_announcements = new AnnouncementsPart(locations.dataFolder(), this);
    connect(m_announcements, &AnnouncementsPart::resumeRequested, this, &HistoryWindow::announcementResumeRequested);
    // Both tabs report failed reads through the same panel.
    connect(m_announcements, &AnnouncementsPart::readFailed, this, &HistoryWindow::showReadFailure);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("historyTabs"));
    m_tabs->tabBar()->setAccessibleName(QStringLiteral("Show the history of"));
    m_tabs->addTab(splitter, QStringLiteral("Runs"));
    m_tabs->addTab(m_announcements, QStringLiteral("Ann&ouncements"));
    m_tabs->setDocumentMode(true);
    m_panel = new RecordsPanel(m_tabs, QStringLiteral("history"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    // The order ends with the tab bar, so m_tabs must have been made by now.
    setTabOrder();

    // The size grows with the font but does not fall below what the layout needs: a scaled width
    // of 920 against a hint of 1000 opens at 1000.
    resize(std::max(FontScaledSize::scaled(this, WindowWidth), minimumSizeHint().width()),
           std::max(FontScaledSize::scaled(this, WindowHeight), minimumSizeHint().height()));

    m_poll.setObjectName(QStringLiteral("historyPoll"));
    m_poll.setInterval(PollInterval);
    // The timer is only prepared here; updatePolling() starts it when something is running.
    connect(&m_poll, &QTimer::timeout, this, &HistoryWindow::refresh);

    auto opened = HistoryDatabase::open(locations.historyFile);
    if (!opened) {
        // m_history stays null from here on, which refresh() and updatePolling() check.
        showUnavailable(opened.error());
        return;
    }
    m_history = std::make_unique<RunHistory>(opened.value());
    // The announcements get their history before refresh(), which reads both tabs and then decides
    // from both whether to poll.
    m_announcements->setHistory(opened.value());
    refresh();
}

// The models keep a pointer to the history; they go before it.
HistoryWindow::~HistoryWindow()
{
    // The target model is a child object and is deleted by the QWidget base, after m_history is
    // gone. The announcements tab needs no step here: it owns its own AnnouncementHistory and
    // detaches its model itself.
    m_targets->showRun(nullptr, std::nullopt, false);
}

QWidget *HistoryWindow::createRunsPart()
{
    auto *part = new QWidget(this);
    m_runs = new RunsModel(this);
    m_runsView = ReadOnlyViews::table("runsTable", QStringLiteral("Runs"), part);
    m_runsView->setModel(m_runs);
    ReadOnlyViews::fitColumn(m_runsView, RunsModel::Id, QStringLiteral("00000"));
    ReadOnlyViews::fitColumn(m_runsView, RunsModel::Started,
                             RunsModel::localTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59))));
    ReadOnlyViews::fitColumn(m_runsView, RunsModel::Outcome, QStringLiteral("interrupted"));
    for (int column : {RunsModel::Pages, RunsModel::Accepted, RunsModel::Refused, RunsModel::Failed})
        ReadOnlyViews::fitColumn(m_runsView, column, QStringLiteral("0000000"));
    // The answer's short form; the site takes the room that is left, so nothing needs scrolling.
    ReadOnlyViews::fitColumn(m_runsView, RunsModel::IndexNow, QStringLiteral("429 Too many requests"));
    // The header, RunsInView rows and both frame edges; as a minimum it also feeds the size hint
    // from which the constructor sets the splitter.
    m_runsView->setMinimumHeight(m_runsView->horizontalHeader()->sizeHint().height()
                                 + m_runsView->verticalHeader()->defaultSectionSize() * RunsInView
                                 + 2 * m_runsView->frameWidth());
    // The spare width goes to the site column, not to whichever column comes last.
    m_runsView->horizontalHeader()->setStretchLastSection(false);
    m_runsView->horizontalHeader()->setSectionResizeMode(RunsModel::Site, QHeaderView::Stretch);
    // This selection model came with setModel() above; setting another model later would leave the
    // connection on the old one.
    connect(m_runsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryWindow::runSelected);

    m_resubmit = new QPushButton(QStringLiteral("Resubmit &Not Accepted"), part);
    m_resubmit->setObjectName(QStringLiteral("resubmitButton"));
    m_resume = new QPushButton(QStringLiteral("Res&ume"), part);
    m_resume->setObjectName(QStringLiteral("resumeButton"));
    m_export = new QPushButton(QStringLiteral("E&xport CSV…"), part);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_delete = new QPushButton(QStringLiteral("&Delete Run"), part);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    // Resubmit and Resume only ask: the signal carries the run's id and a listener does the work.
    // Export and Delete are carried out by this window.
    connect(m_resubmit, &QPushButton::clicked, this, [this] {
        if (const auto runId = selectedRunId())
            emit resubmitRequested(*runId);
    });
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (const auto runId = selectedRunId())
            emit resumeRequested(*runId);
    });
    connect(m_export, &QPushButton::clicked, this, &HistoryWindow::exportCsv);
    connect(m_delete, &QPushButton::clicked, this, &HistoryWindow::deleteRun);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_resubmit, m_resume, m_export, m_delete}) {
        // Enter presses the button that has the focus, as Space does.
        button->setAutoDefault(true);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ReadOnlyViews::caption(QStringLiteral("&Runs, newest first:"), m_runsView, part));
    layout->addWidget(m_runsView, 1);
    layout->addLayout(buttons);
    return part;
}

QWidget *HistoryWindow::createTargetsPart()
{
    auto *part = new QWidget(this);
    m_targets = new TargetsModel(this);
    connect(m_targets, &TargetsModel::readFailed, this, &HistoryWindow::showReadFailure);
    // Sorting rearranges the rows loaded so far; rows loaded later take their places in the
    // same order. Filtering is a new query instead, so it reaches rows not loaded yet.
    m_sortedTargets = new QSortFilterProxyModel(this);
    m_sortedTargets->setSourceModel(m_targets);
    // Rows are ordered by the values of this role instead of the displayed text, by which "10"
    // would come before "9".
    m_sortedTargets->setSortRole(TargetsModel::SortRole);

    m_targetsView = ReadOnlyViews::table("targetsTable", QStringLiteral("Targets of the selected run"), part);
    m_targetsView->setModel(m_sortedTargets);
    // The proxy rearranges rows but not columns, so the model's column numbers hold for the view.
    // A view does not take ownership of a delegate, hence the view as its parent.
    m_targetsView->setItemDelegateForColumn(TargetsModel::Timing, new TimingDelegate(m_targetsView));
    // Enabling sorting sorts at once by whatever the header indicates, so the wanted order is set
    // right after it.
    m_targetsView->setSortingEnabled(true);
    m_targetsView->sortByColumn(TargetsModel::Position, Qt::AscendingOrder);
    ReadOnlyViews::fitColumn(m_targetsView, TargetsModel::Position, QStringLiteral("0000000"));
    ReadOnlyViews::fitColumn(m_targetsView, TargetsModel::Address, QString(36, QLatin1Char('x')));
    ReadOnlyViews::fitColumn(m_targetsView, TargetsModel::Outcome, QStringLiteral("accepted"));
    ReadOnlyViews::fitColumn(m_targetsView, TargetsModel::HttpStatus, QStringLiteral("404 Not Found"));
    ReadOnlyViews::fitColumn(m_targetsView, TargetsModel::Error, QString(18, QLatin1Char('x')));
    ReadOnlyViews::fitColumn(m_targetsView, TargetsModel::TotalMs, QStringLiteral("00000"));
    // A long error or address keeps its beginning and its end in view; the detail pane below
    // shows it whole.
    m_targetsView->setTextElideMode(Qt::ElideMiddle);
    connect(m_targetsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryWindow::targetSelected);
    // A reset clears the current row without currentRowChanged, and the detail pane would go on
    // showing a target of the previous run. The connection comes after setModel(), so the view has
    // dropped its current row by the time this runs.
    connect(m_sortedTargets, &QAbstractItemModel::modelReset, this, &HistoryWindow::targetSelected);

    m_filter = new QComboBox(part);
    m_filter->setObjectName(QStringLiteral("targetFilter"));
    m_filter->setAccessibleName(QStringLiteral("Show targets"));
    m_filter->addItems({QStringLiteral("All"), QStringLiteral("Not accepted")});
    // Index 1 is "Not accepted", the second entry above; runSelected() tests the same index, so
    // both must change if the entries do. The query is made here directly because runSelected()
    // skips a run that is already shown.
    connect(m_filter, &QComboBox::currentIndexChanged, this,
            [this] { m_targets->showRun(m_history.get(), selectedRunId(), m_filter->currentIndex() == 1); });

    auto *bar = new QHBoxLayout;
    bar->addWidget(ReadOnlyViews::caption(QStringLiteral("&Targets of the selected run:"), m_targetsView, part));
    bar->addSpacing(fontMetrics().averageCharWidth() * 2);
    bar->addWidget(ReadOnlyViews::caption(QStringLiteral("&Show:"), m_filter, part));
    bar->addWidget(m_filter);
    bar->addStretch();
    auto *legend = new TimingLegend(part);
    // Keeps the legend on the scale the model currently reports for its timings.
    connect(m_targets, &TargetsModel::scaleChanged, legend, &TimingLegend::setScale);
    bar->addWidget(legend);

    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_targetsView, 1);
    return part;
}

QWidget *HistoryWindow::createDetailPart()
{
    auto *part = new QWidget(this);
    m_details = readOnlyText("targetDetails", QStringLiteral("Details of the selected target"), part);
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_answerText = readOnlyText("answerText", QStringLiteral("The selected target's answer as text"), part);
    m_answerRaw = readOnlyText("answerRaw", QStringLiteral("The selected target's answer as it came"), part);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size; taking the window's keeps the two answer tabs
    // alike.
    fixed.setPointSizeF(font().pointSizeF());
    m_answerRaw->setFont(fixed);
    m_answerTabs = new QTabWidget(part);
    m_answerTabs->setObjectName(QStringLiteral("answerTabs"));
    m_answerTabs->setAccessibleName(QStringLiteral("The selected target's answer (its beginning)"));
    // The text a person reads first; the bytes as the page sent them one click away.
    m_answerTabs->addTab(m_answerText, QStringLiteral("&Plain text"));
    m_answerTabs->addTab(m_answerRaw, QStringLiteral("As recei&ved"));
    m_answerTabs->setDocumentMode(true);
    m_answerTabs->tabBar()->setAccessibleName(QStringLiteral("Show the answer as"));

    // Seven lines, the frame and 8 pixels more: with a line spacing of 16 and a frame of 1 that is
    // 112 + 2 + 8 = 122. Both sides get the same minimum so that neither column is shorter.
    const int lines = fontMetrics().lineSpacing() * 7 + 2 * m_details->frameWidth() + 8;
    m_details->setMinimumHeight(lines);
    m_answerTabs->setMinimumHeight(lines);

    auto *layout = new QGridLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ReadOnlyViews::caption(QStringLiteral("Deta&ils of the selected target:"), m_details, part), 0,
                      0);
    layout->addWidget(ReadOnlyViews::caption(QStringLiteral("&Answer (its beginning):"), m_answerTabs, part), 0, 1);
    layout->addWidget(m_details, 1, 0);
    layout->addWidget(m_answerTabs, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    return part;
}

void HistoryWindow::setTabOrder()
{
    // The list is the order in which Tab visits the widgets; a new widget goes in at its place.
    const QList<QWidget *> order{m_runsView,    m_resubmit, m_resume,     m_export,     m_delete,        m_filter,
                                 m_targetsView, m_details,  m_answerTabs, m_answerText, m_tabs->tabBar()};
    // Links each widget to the one before it, so 11 widgets make 10 pairs, in sequence. This
    // method hides the static QWidget::setTabOrder() of the same name, so the call has to name the
    // class.
    for (qsizetype index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order.at(index - 1), order.at(index));
}

void HistoryWindow::showUnavailable(const QString &reason)
{
    m_panel->showUnavailable(QStringLiteral("The run history cannot be shown.\n\n%1").arg(reason));
    // Without a history there is nothing to read again.
    m_poll.stop();
}

void HistoryWindow::showReadFailure(const QString &reason)
{
    m_panel->showReadFailure(QStringLiteral("The run history could not be read: %1").arg(reason));
}

std::optional<qint64> HistoryWindow::selectedRunId() const
{
    if (const RunRecord *run = selectedRun())
        return run->id;
    return std::nullopt;
}

// The pointer leads into the model's own records and holds only until setRuns() replaces them.
// Copy what is needed before calling refresh() or anything that may run it, such as a dialog that
// lets the poll timer fire.
const RunRecord *HistoryWindow::selectedRun() const
{
    const QModelIndex current = m_runsView->currentIndex();
    return current.isValid() ? &m_runs->run(current.row()) : nullptr;
}

void HistoryWindow::selectRun(qint64 runId)
{
    const int row = m_runs->rowOf(runId);
    // A run that is not listed leaves the selection alone; otherwise the change of row loads its
    // targets through runSelected().
    if (row >= 0)
        m_runsView->setCurrentIndex(m_runs->index(row, 0));
}

void HistoryWindow::setRunInProgress(bool inProgress)
{
    // The flag blocks Resubmit and Resume, and keeps the poll going even while the list shows no
    // running run yet.
    m_runInProgress = inProgress;
    refresh();
}

void HistoryWindow::refresh()
{
    if (!m_history) {
        updateButtons();
        return;
    }
    const RunRecord *before = selectedRun();
    // 0 for none: run ids begin at 1.
    const qint64 selected = before ? before->id : 0;
    // Read out now, because setRuns() below replaces the record that before points to.
    const bool wasRunning = before && before->outcome == RunOutcome::Running;
    const int oldRow = m_runsView->currentIndex().row();

    auto runs = m_history->runs();
    if (!runs) {
        showReadFailure(runs.error());
        // The rows of the last good read stay and polling is decided by them, so while a run is
        // going the next tick tries again.
        updatePolling();
        return;
    }
    // Cleared before the announcements are read: their failure goes to the same panel, and
    // clearing afterwards would wipe it.
    m_panel->clearReadFailure();
    m_announcements->refresh();
    // setRuns() is called first in any case. A false result means the rows did not keep their
    // places; no current row, as on the first load, calls for a selection too.
    if (!m_runs->setRuns(std::move(runs.value())) || !m_runsView->currentIndex().isValid()) {
        // The same run again; when it went, the one that took its place in the list.
        int row = selected != 0 ? m_runs->rowOf(selected) : -1;
        // Deleting the last of 5 runs, at row 4, leaves 4 rows, so row 3 is selected. With no runs
        // left the clamp is skipped, since its upper bound would be below 0.
        if (row < 0 && m_runs->rowCount() > 0)
            row = std::clamp(oldRow, 0, m_runs->rowCount() - 1);
        m_runsView->setCurrentIndex(row >= 0 ? m_runs->index(row, 0) : QModelIndex());
        // Called directly because a reset drops the current row without a signal, and an emptied
        // list would keep the old targets. If the signal came as well, the run id is unchanged by
        // now and nothing is loaded twice.
        runSelected();
    }
    const RunRecord *after = selectedRun();
    // Only a run that was selected before needs its new targets added; a newly selected one has
    // just been loaded by showRun(). wasRunning covers a run that ended since the last look, whose
    // last targets are still to be fetched.
    if (after && after->id == selected && (wasRunning || after->outcome == RunOutcome::Running))
        m_targets->fetchNew();
    updateButtons();
    // Comes after both lists are up to date, as it asks each whether something runs.
    updatePolling();
}

bool HistoryWindow::event(QEvent *event)
{
    // A run started elsewhere while nothing ran here shows when the window is looked at again.
    if (event->type() == QEvent::WindowActivate)
        refresh();
    return QWidget::event(event);
}

void HistoryWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes it, as it closes the program's other tool windows.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryWindow::runSelected()
{
    const std::optional<qint64> runId = selectedRunId();
    // The run already shown keeps its loaded rows and their selection; showing it again would
    // query it anew.
    if (m_targets->runId() != runId)
        m_targets->showRun(m_history.get(), runId, m_filter->currentIndex() == 1);
    updateButtons();
}

void HistoryWindow::targetSelected()
{
    // The view's row is a row of the sorted proxy, while record() counts in the model's own order.
    // An invalid index maps to an invalid one, so having no selection empties the pane.
    const QModelIndex current = m_sortedTargets->mapToSource(m_targetsView->currentIndex());
    if (!current.isValid()) {
        m_details->clear();
        m_answerText->clear();
        m_answerRaw->clear();
        return;
    }
    const TargetRecord &target = m_targets->record(current.row());
    m_details->setPlainText(TargetDetails::text(target));
    // Both tabs show the same excerpt, once made readable and once unchanged.
    m_answerText->setPlainText(TargetDetails::readableAnswer(target.answerExcerpt));
    m_answerRaw->setPlainText(target.answerExcerpt);
}

void HistoryWindow::updateButtons()
{
    const RunRecord *run = selectedRun();
    const bool idle = !m_runInProgress;
    // False when no run is selected, so the conditions that test it before using run do not touch
    // a null pointer.
    const bool ended = run && run->outcome != RunOutcome::Running;
    // A run with 0 refused and 3 failed can be resubmitted; one with neither has nothing left to
    // send.
    m_resubmit->setEnabled(idle && ended && run->refused + run->failed > 0);
    m_resume->setEnabled(idle && ended
                         && (run->outcome == RunOutcome::Stopped || run->outcome == RunOutcome::Interrupted));
    // Unlike the other buttons, Export needs no more than a selection, so a running run can be
    // exported too.
    m_export->setEnabled(run != nullptr);
    // A running run's writer still adds to it.
    m_delete->setEnabled(ended);
}

void HistoryWindow::updatePolling()
{
    // Any of three reasons keeps the poll alive: a run announced through setRunInProgress(), a
    // listed run still marked running, or a running announcement in the other tab.
    if (m_history && (m_runInProgress || m_runs->anyRunning() || m_announcements->anyRunning())) {
        // Starting an active timer would begin its interval afresh, so refreshes from elsewhere
        // would keep pushing the next tick back.
        if (!m_poll.isActive())
            m_poll.start();
    } else {
        m_poll.stop();
    }
}

void HistoryWindow::exportCsv()
{
    const std::optional<qint64> runId = selectedRunId();
    if (!runId)
        return;
    const std::optional<QString> path = m_fileDialog->askSave();
    if (!path)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A selected run implies a history, because the list is filled only after refresh() has found
    // one. The call blocks until the file is done, hence the wait cursor around it.
    const Failure failed = TargetsCsv::exportRun(*m_history, *runId, *path);
    // Restored before a message can appear, so that the box does not come up under the wait
    // cursor.
    QGuiApplication::restoreOverrideCursor();
    if (failed) {
        MessageBox::show(this,
                         QStringLiteral("Run %1 could not be exported to %2: %3")
                             .arg(QString::number(*runId), QDir::toNativeSeparators(*path), *failed),
                         QMessageBox::Warning);
    }
}

void HistoryWindow::deleteRun()
{
    const RunRecord *run = selectedRun();
    if (!run)
        return;
    // Copied because the poll timer may refresh the list while the question is open, after which
    // run may no longer be valid.
    const qint64 runId = run->id;
    // All four values go into one arg() call, so a percent escape in the address, such as "%20",
    // is not taken for a place to fill in.
    const QString question = QStringLiteral(
                                 "Delete run %1 (%2, started %3) and the %4 targets it tried from the history?\n\n"
                                 "This cannot be undone.")
                                 .arg(QString::number(runId), run->start.url, RunsModel::localTime(run->startedAt),
                                      QString::number(run->tried()));
    if (!MessageBox::ask(this, question))
        return;
    // A failure is reported and the refresh below still follows, so the list shows what the
    // history really holds.
    if (auto failed = m_history->deleteRun(runId)) {
        MessageBox::show(this, QStringLiteral("Run %1 could not be deleted: %2").arg(QString::number(runId), *failed),
                         QMessageBox::Warning);
    }
    // Finds the deleted run gone, selects the one that took its place and loads that run's
    // targets.
    refresh();
}
