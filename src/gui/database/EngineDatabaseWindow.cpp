/*
 * Shows the kept versions of the engine database above the entries that the selected one added and
 * removed. refresh() reads the versions from the store into the table, and versionSelected()
 * starts a comparison in the background, whose answer comes back through showComparison().
 * m_compared ties the two together: it holds the pair the lists stand for, so that repeated
 * refreshes do not restart work and late answers are dropped. The buttons' actions go through
 * m_store, which stays empty until the store could be opened, and those that change the live
 * version end with a refresh that selects it.
 */
#include "gui/database/EngineDatabaseWindow.h"

#include "gui/database/ImportPreviewDialog.h"
#include "gui/database/LiveComparison.h"
#include "gui/database/PruneDialog.h"
#include "gui/database/VersionsModel.h"
#include "gui/history/RunsModel.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"
#include "gui/widgets/ReadOnlyViews.h"
#include "gui/widgets/RecordsPanel.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int WindowWidth = 1080;
constexpr int WindowHeight = 600;

// The four values go into one arg() call, which fills all places in a single pass, so a value
// containing a percent sign is not taken for a place itself.
QString describe(const DatabaseVersion &version)
{
    return QStringLiteral("version %1 (%2, saved %3, %4 pages)")
        .arg(QString::number(version.id), VersionSources::text(version.source), RunsModel::localTime(version.savedAt),
             QString::number(version.pages));
}

} // namespace

// The parameter is moved from at once, so the initialisers after it read m_locations. That works
// because m_locations is declared before the members that use it; keep that order in the class.
EngineDatabaseWindow::EngineDatabaseWindow(DataLocations locations, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_locations(std::move(locations))
    , m_fileDialog(std::make_unique<FileDialog>(this, m_locations.dataFolder(),
                                                QStringLiteral("Text Files (*.txt *.vl);;All Files (*)")))
    , m_comparison(new LiveComparison(m_locations, this))
{
    setObjectName(QStringLiteral("EngineDatabaseWindow"));
    setWindowTitle(QStringLiteral("Engine Database"));
    setWindowIcon(programIcon());
    // The program asks before an export replaces a file, in its own words.
    m_fileDialog->setConfirmsOverwrite(false);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(createVersionsPart());
    splitter->addWidget(createChangesPart());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    m_panel = new RecordsPanel(splitter, QStringLiteral("database"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    // Needs the views and buttons from both parts, so it can run only after createVersionsPart and
    // createChangesPart.
    setTabOrder();

    // The scaled size is a wish and the minimum size hint a floor. The hint is meaningful only now
    // that the layout holds the panel.
    resize(std::max(FontScaledSize::scaled(this, WindowWidth), minimumSizeHint().width()),
           std::max(FontScaledSize::scaled(this, WindowHeight), minimumSizeHint().height()));

    connect(m_comparison, &LiveComparison::compared, this, &EngineDatabaseWindow::showComparison);
    // Comes last because it uses the panel, the models, the labels and the buttons, and may
    // already start the first comparison.
    refresh();
}

// A comparison under way ends before the lists it would fill go.
EngineDatabaseWindow::~EngineDatabaseWindow()
{
    // Its destructor cancels and then blocks until the worker thread is done. Left to Qt's parent
    // ownership, the deletion would come only after this class's own members are gone.
    delete m_comparison;
}

QWidget *EngineDatabaseWindow::createVersionsPart()
{
    auto *part = new QWidget(this);
    m_versions = new VersionsModel(this);
    m_versionsView = ReadOnlyViews::table("versionsTable", QStringLiteral("Versions"), part);
    m_versionsView->setModel(m_versions);
    // The columns are fitted to sample texts, because no version has been read yet at this point.
    ReadOnlyViews::fitBoldColumn(m_versionsView, VersionsModel::Id, QStringLiteral("00000"));
    ReadOnlyViews::fitBoldColumn(m_versionsView, VersionsModel::SavedAt,
                                 RunsModel::localTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59))));
    ReadOnlyViews::fitBoldColumn(m_versionsView, VersionsModel::Source, QStringLiteral("imported"));
    for (int column : {VersionsModel::Pages, VersionsModel::WebAddresses, VersionsModel::Added, VersionsModel::Removed})
        ReadOnlyViews::fitBoldColumn(m_versionsView, column, QStringLiteral("0000000"));
    ReadOnlyViews::fitBoldColumn(m_versionsView, VersionsModel::From, QStringLiteral("00000"));
    ReadOnlyViews::fitBoldColumn(m_versionsView, VersionsModel::LiveSince,
                                 RunsModel::localTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59))));
    // setModel gives the view a new selection model, so this connection has to be made after it or
    // it would listen to the wrong object.
    connect(m_versionsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &EngineDatabaseWindow::versionSelected);

    m_use = new QPushButton(QStringLiteral("&Use This Version"), part);
    m_use->setObjectName(QStringLiteral("useButton"));
    m_prune = new QPushButton(QStringLiteral("Remove &Dead Pages…"), part);
    m_prune->setObjectName(QStringLiteral("pruneButton"));
    m_import = new QPushButton(QStringLiteral("&Import…"), part);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_export = new QPushButton(QStringLiteral("&Export…"), part);
    m_export->setObjectName(QStringLiteral("exportButton"));
    connect(m_use, &QPushButton::clicked, this, &EngineDatabaseWindow::useVersion);
    connect(m_prune, &QPushButton::clicked, this, &EngineDatabaseWindow::removeDeadPages);
    connect(m_import, &QPushButton::clicked, this, &EngineDatabaseWindow::importFile);
    connect(m_export, &QPushButton::clicked, this, &EngineDatabaseWindow::exportFile);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_use, m_prune, m_import, m_export}) {
        // Enter presses the button that has the focus, as Space does.
        button->setAutoDefault(true);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ReadOnlyViews::caption(QStringLiteral("&Versions, newest first:"), m_versionsView, part));
    layout->addWidget(m_versionsView, 1);
    layout->addLayout(buttons);
    return part;
}

QWidget *EngineDatabaseWindow::createChangesPart()
{
    auto *part = new QWidget(this);
    m_comparisonState = new QLabel(part);
    m_comparisonState->setObjectName(QStringLiteral("comparisonState"));
    m_comparisonState->setWordWrap(true);

    m_added = new QStringListModel(this);
    m_removed = new QStringListModel(this);
    m_addedView = ReadOnlyViews::list("addedEntries", QStringLiteral("Added against the version before it"), part);
    m_addedView->setModel(m_added);
    m_removedView = ReadOnlyViews::list("removedEntries", QStringLiteral("Removed against the version before it"),
                                        part);
    m_removedView->setModel(m_removed);
    // Both captions start without text; showChanges writes it, together with the counts.
    m_addedCaption = ReadOnlyViews::caption(QString(), m_addedView, part);
    m_addedCaption->setObjectName(QStringLiteral("addedCaption"));
    m_removedCaption = ReadOnlyViews::caption(QString(), m_removedView, part);
    m_removedCaption->setObjectName(QStringLiteral("removedCaption"));

    auto *lists = new QGridLayout;
    lists->addWidget(m_addedCaption, 0, 0);
    lists->addWidget(m_removedCaption, 0, 1);
    lists->addWidget(m_addedView, 1, 0);
    lists->addWidget(m_removedView, 1, 1);
    lists->setRowStretch(1, 1);

    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_comparisonState);
    layout->addLayout(lists, 1);
    // Gives the captions their text with counts of zero, which they would lack if the store cannot
    // be opened and refresh returns early. The models and captions must exist by now.
    showChanges({}, {}, std::nullopt);
    return part;
}

void EngineDatabaseWindow::setTabOrder()
{
    // Each neighbouring pair is linked in turn, which makes one chain from the table through the
    // buttons to the two lists. The call below names QWidget because this method hides the static
    // one of the same name.
    const QList<QWidget *> order{m_versionsView, m_use, m_prune, m_import, m_export, m_addedView, m_removedView};
    for (qsizetype index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order.at(index - 1), order.at(index));
}

bool EngineDatabaseWindow::openStore()
{
    auto opened = DatabaseStore::open(m_locations);
    if (!opened) {
        // m_store stays empty on this path, so the next refresh, for instance when the window is
        // activated, tries to open it again.
        m_panel->showUnavailable(
            QStringLiteral("The versions of the engine database cannot be shown.\n\n%1").arg(opened.error()));
        return false;
    }
    // From here on the store stays in place: refresh calls openStore only while m_store is empty.
    m_store.emplace(std::move(opened.value()));
    m_panel->showRecords();
    return true;
}

void EngineDatabaseWindow::showReadFailure(const QString &reason)
{
    m_panel->showReadFailure(QStringLiteral("The versions of the engine database could not be read: %1").arg(reason));
}

void EngineDatabaseWindow::refresh()
{
    if (!m_store && !openStore()) {
        updateButtons();
        return;
    }
    // A failed read leaves the model as it was, with the rows and the selection of the last good
    // read, and keeps the store open for the next try.
    auto versions = m_store->versions();
    if (!versions) {
        showReadFailure(versions.error());
        updateButtons();
        return;
    }
    m_panel->clearReadFailure();
    // Both the id and the row are noted before setVersions replaces the rows they refer to.
    const std::optional<qint64> selected = selectedVersionId();
    const int oldRow = m_versionsView->currentIndex().row();
    m_versions->setVersions(std::move(versions.value()));
    // The same version again; when it went, the one that took its place; at first, the newest.
    int row = selected ? m_versions->rowOf(*selected) : -1;
    // With row 4 selected and only four versions left without it, the clamp gives row 3. With
    // nothing selected before, oldRow is -1 and becomes 0, the newest. The check for rows also
    // keeps std::clamp from getting an upper bound of -1, below its lower one, which is undefined.
    if (row < 0 && m_versions->rowCount() > 0)
        row = std::clamp(oldRow, 0, m_versions->rowCount() - 1);
    m_versionsView->setCurrentIndex(row >= 0 ? m_versions->index(row, 0) : QModelIndex());
    // Called directly as well, since the view sends no signal when its current row does not
    // change, as with an empty list. If the signal already ran it for a version, this second call
    // finds the same pair in m_compared and starts nothing.
    versionSelected();
}

bool EngineDatabaseWindow::event(QEvent *event)
{
    // A download or an import elsewhere shows when the window is looked at again.
    if (event->type() == QEvent::WindowActivate)
        refresh();
    return QWidget::event(event);
}

void EngineDatabaseWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes it, as it closes the program's other tool windows.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::optional<qint64> EngineDatabaseWindow::selectedVersionId() const
{
    if (const DatabaseVersion *version = selectedVersion())
        return version->id;
    return std::nullopt;
}

// Null when no row is current. The pointer refers to the model's own data, so do not hold it
// across a refresh; copy the id instead.
const DatabaseVersion *EngineDatabaseWindow::selectedVersion() const
{
    const QModelIndex current = m_versionsView->currentIndex();
    return current.isValid() ? &m_versions->version(current.row()) : nullptr;
}

void EngineDatabaseWindow::selectVersion(qint64 versionId)
{
    // rowOf gives a negative number for a version that is not listed, and the selection then stays
    // where it is.
    const int row = m_versions->rowOf(versionId);
    if (row >= 0)
        m_versionsView->setCurrentIndex(m_versions->index(row, 0));
}

void EngineDatabaseWindow::versionSelected()
{
    updateButtons();
    const DatabaseVersion *version = selectedVersion();
    // The base is the version numbered one lower, not the next row of the table. If 7 and 5 are
    // listed but 6 is gone, version 7 has no base and is not compared with 5.
    const int baseRow = version ? m_versions->rowOf(version->id - 1) : -1;
    const std::optional<DatabaseVersion> base = baseRow >= 0 ? std::optional(m_versions->version(baseRow))
                                                             : std::nullopt;
    // Version 7 with 6 still kept gives (7, 6), and version 1 gives (1, 0). If 6 is dropped later,
    // the pair becomes (7, 0), differs from m_compared, and the state is worked out again.
    const std::optional<std::pair<qint64, qint64>> wanted = version ? std::optional(
                                                                std::pair(version->id, base ? base->id : qint64(0)))
                                                                    : std::nullopt;
    // A refresh that changed neither keeps the lists, and a comparison under way goes on.
    if (wanted && wanted == m_compared)
        return;
    // The new pair is recorded and the old request cancelled before anything else is shown.
    // cancel() raises the request number, so an answer already queued for the previous selection
    // is discarded instead of filling the lists just emptied.
    m_compared = wanted;
    m_comparison->cancel();
    showChanges({}, {}, base ? std::optional(base->id) : std::nullopt);
    if (!version) {
        m_comparisonState->setText(QStringLiteral("Select a version to see what it changed."));
    } else if (version->id > 1 && !base) {
        // No comparison is started here. m_compared holds the id with 0, so further refreshes
        // leave this text standing.
        m_comparisonState->setText(QStringLiteral("Version %1's Added and Removed count against version %2, which is "
                                                  "no longer kept, so the entries cannot be listed.")
                                       .arg(version->id)
                                       .arg(version->id - 1));
    } else {
        m_comparisonState->setText(
            base ? QStringLiteral("Comparing version %1 with version %2…").arg(version->id).arg(base->id)
                 : QStringLiteral("Reading version %1…").arg(version->id));
        // An empty base gets this far only for the first version; LiveComparison then loads that
        // version alone rather than a pair.
        m_comparison->compare(base, *version);
    }
}

void EngineDatabaseWindow::showComparison(qint64 versionId, const Result<DatabaseDiff> &diff)
{
    // An answer counts only while its version is still the one wanted; m_compared is empty when
    // nothing is selected or the last attempt failed.
    if (!m_compared || m_compared->first != versionId)
        return;
    // The lists are already empty in this case, since versionSelected cleared them before it
    // started the comparison. Emptying m_compared lifts the early return there, which is what lets
    // the next refresh try again.
    if (!diff) {
        m_comparisonState->setText(diff.error());
        // Asked again at the next look: the file may be back by then.
        m_compared.reset();
        return;
    }
    // The row is looked up now, not remembered from the request, because a refresh in between may
    // have moved the version or made another one live.
    const int row = m_versions->rowOf(versionId);
    const bool live = row >= 0 && m_versions->version(row).live;
    const QString which = live ? QStringLiteral("the live version %1").arg(versionId)
                               : QStringLiteral("version %1").arg(versionId);
    const qint64 baseId = m_compared->second;
    // In the second text the name opens the sentence, so its first letter is raised: "the live
    // version 1" becomes "The live version 1".
    m_comparisonState->setText(
        baseId != 0 ? QStringLiteral("What %1 added and removed against version %2, the version before it; its Added "
                                     "and Removed columns count the same.")
                          .arg(which)
                          .arg(baseId)
                    : QStringLiteral("%1 is the first version kept: every entry counts as added.")
                          .arg(which.left(1).toUpper() + which.mid(1)));
    showChanges(diff->added, diff->removed, baseId != 0 ? std::optional(baseId) : std::nullopt);
}

void EngineDatabaseWindow::showChanges(const QStringList &added, const QStringList &removed,
                                       std::optional<qint64> baseId)
{
    m_added->setStringList(added);
    m_removed->setStringList(removed);
    // With base 6 and twelve added entries the caption reads "Added against version 6 (12):";
    // without a base it is "Added (12):".
    const QString against = baseId ? QStringLiteral(" against version %1").arg(*baseId) : QString();
    m_addedCaption->setText(QStringLiteral("&Added%1 (%2):").arg(against).arg(added.size()));
    m_removedCaption->setText(QStringLiteral("Re&moved%1 (%2):").arg(against).arg(removed.size()));
}

void EngineDatabaseWindow::updateButtons()
{
    // Use needs a selected version that is not live already. Remove Dead Pages and Export depend
    // on there being a live version, whatever is selected, while Import needs just the store and
    // so also works with an empty list.
    const DatabaseVersion *version = selectedVersion();
    const bool hasLive = m_versions->live().has_value();
    m_use->setEnabled(m_store && version && !version->live);
    m_prune->setEnabled(m_store && hasLive);
    m_import->setEnabled(m_store.has_value());
    m_export->setEnabled(m_store && hasLive);
}

void EngineDatabaseWindow::showChanged(const Result<LiveChange> &change)
{
    if (!change)
        MessageBox::show(this, change.error(), QMessageBox::Warning);
    // Reads the list again even after a failure. After a success this has to precede
    // selectVersion, which can find a new version only once its row is in the model.
    refresh();
    if (change)
        selectVersion(change->version.id);
}

void EngineDatabaseWindow::useVersion()
{
    const DatabaseVersion *version = selectedVersion();
    if (!m_store || !version)
        return;
    // The id is copied before the question is asked: closing the message box can activate the
    // window, and the refresh that follows replaces the rows version points into.
    const qint64 versionId = version->id;
    QString question = QStringLiteral("Use %1 as the engine database?\n\nlot.vl is replaced with it; the "
                                      "database it holds now stays in the list and can be used again.")
                           .arg(describe(*version));
    if (version->hasNoWebAddress())
        question += QStringLiteral("\n\n") + VersionsModel::noWebAddressWarning();
    if (!MessageBox::ask(this, question))
        return;
    showChanged(m_store->use(versionId));
}

void EngineDatabaseWindow::removeDeadPages()
{
    if (!m_store)
        return;
    auto *dialog = new PruneDialog(*m_store, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs only when the dialog is accepted. No version is passed along, so the live one is looked
    // up in the list just read; selecting it shows what the removal changed.
    connect(dialog, &QDialog::accepted, this, [this] {
        refresh();
        if (const std::optional<DatabaseVersion> live = m_versions->live())
            selectVersion(live->id);
    });
    // open() returns at once and the dialog deletes itself on closing, so what follows a removal
    // belongs in the handler above, not after this call.
    dialog->open();
}

void EngineDatabaseWindow::importFile()
{
    if (!m_store)
        return;
    const std::optional<QString> path = m_fileDialog->askOpen();
    if (!path)
        return;
    // Reads the chosen file for display; the import itself waits until the person accepts the
    // dialog.
    const auto preview = DatabaseStore::importPreview(*path);
    if (!preview) {
        MessageBox::show(this, preview.error(), QMessageBox::Warning);
        return;
    }
    auto *dialog = new ImportPreviewDialog(preview.value(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler carries its own copy of the preview, because this method has returned and its
    // local is gone by the time the person accepts.
    connect(dialog, &QDialog::accepted, this, [this, previewed = preview.value()] { importPreviewed(previewed); });
    dialog->open();
}

void EngineDatabaseWindow::importPreviewed(const ImportPreview &preview)
{
    if (!m_store)
        return;
    // Taken before the import, since showChanged refreshes the model and would overwrite the
    // answer. If the file matches version 4, the message says nothing changed when 4 was live
    // already, and "now live" when it was, say, 6.
    const std::optional<DatabaseVersion> liveBefore = m_versions->live();
    const Result<LiveChange> change = m_store->import(preview);
    showChanged(change);
    // No new row appears: say which one the list is.
    if (change && !change->newVersion) {
        const qint64 id = change->version.id;
        MessageBox::show(this, liveBefore && liveBefore->id == id
                                   ? QStringLiteral("This list is already kept as version %1, the live one; nothing "
                                                    "changed.")
                                         .arg(id)
                                   : QStringLiteral("This list is already kept as version %1; now live.").arg(id));
    }
}

void EngineDatabaseWindow::exportFile()
{
    if (!m_store)
        return;
    const std::optional<QString> path = m_fileDialog->askSave();
    if (!path)
        return;
    // A Failure that holds a text means refusal. This is checked before the question about
    // replacing, so nobody agrees to overwrite a file that the store would then refuse to write.
    if (const Failure refused = m_store->exportRefusal(*path)) {
        MessageBox::show(this, *refused, QMessageBox::Warning);
        return;
    }
    // The only question about overwriting, since the constructor turned off the file dialog's own.
    if (QFileInfo::exists(*path)
        && !MessageBox::ask(this, QStringLiteral("%1 already exists.\n\nReplace it with the engine database?")
                                      .arg(QDir::toNativeSeparators(*path))))
        return;
    if (const Failure failed = m_store->exportTo(*path))
        MessageBox::show(this, *failed, QMessageBox::Warning);
}
