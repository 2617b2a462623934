#pragma once

#include "core/base/Result.h"
#include "core/enginelist/DatabaseDiff.h"
#include "core/storage/DataLocations.h"
#include "core/versions/DatabaseStore.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class FileDialog;
class LiveComparison;
class QLabel;
class RecordsPanel;
class QListView;
class QPushButton;
class QStringListModel;
class QTableView;
class VersionsModel;

// "Engine Database": the kept versions of lot.vl, newest first, and for the selected one what
// it added and removed against the version before it, the same change its Added and Removed
// columns count; after a prune, import or restore the new live version is selected, so the
// lists show what that change did. From here a person goes back to an
// earlier version, removes the pages that keep failing, imports a list of their own or exports
// the live one; every change goes through the store and keeps the version it replaces.
//
// The list is read again whenever the window is activated: a download through the update
// dialog or velocast-cli changes lot.vl while the window is open.
//
// A plain window rather than a dialog, like History: Enter in the table must not press a button.
class EngineDatabaseWindow : public QWidget
{
    Q_OBJECT

public:
    explicit EngineDatabaseWindow(DataLocations locations, QWidget *parent = nullptr);
    ~EngineDatabaseWindow() override;

    std::optional<qint64> selectedVersionId() const;
    // Selects the version when it is listed.
    void selectVersion(qint64 versionId);

public slots:
    // Reads the versions again; opens the history first when it could not be opened before.
    void refresh();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createVersionsPart();
    QWidget *createChangesPart();
    void setTabOrder();
    bool openStore();
    void showReadFailure(const QString &reason);
    const DatabaseVersion *selectedVersion() const;
    void versionSelected();
    void showComparison(qint64 versionId, const Result<DatabaseDiff> &diff);
    // baseId is the version the lists are against; none for the first version kept.
    void showChanges(const QStringList &added, const QStringList &removed, std::optional<qint64> baseId);
    void updateButtons();
    void useVersion();
    void removeDeadPages();
    void importFile();
    void importPreviewed(const ImportPreview &preview);
    void exportFile();
    // After a change: the list again, with the version lot.vl holds now selected.
    void showChanged(const Result<LiveChange> &change);

    DataLocations m_locations;
    std::optional<DatabaseStore> m_store;
    std::unique_ptr<FileDialog> m_fileDialog;
    LiveComparison *m_comparison = nullptr;
    // The selected version and the one the lists are against (0 for none).
    std::optional<std::pair<qint64, qint64>> m_compared;
    VersionsModel *m_versions = nullptr;
    QStringListModel *m_added = nullptr;
    QStringListModel *m_removed = nullptr;
    RecordsPanel *m_panel = nullptr;
    QLabel *m_comparisonState = nullptr;
    QLabel *m_addedCaption = nullptr;
    QLabel *m_removedCaption = nullptr;
    QTableView *m_versionsView = nullptr;
    QListView *m_addedView = nullptr;
    QListView *m_removedView = nullptr;
    QPushButton *m_use = nullptr;
    QPushButton *m_prune = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_export = nullptr;
};
